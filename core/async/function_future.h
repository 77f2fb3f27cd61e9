#pragma once
// Function futures: a value computed from other futures, recomputed on every
// notification of a source.

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/async/future.h"

// Type-erased value returned by dispatches; empty means "no value".
class ValueBox {
 public:
  ValueBox() = default;
  template <class T>
  static ValueBox make(T v) {
    ValueBox b;
    b.p_ = new T(std::move(v));
    b.assign_ = [](void* dst, void* src) { *static_cast<T*>(dst) = std::move(*static_cast<T*>(src)); };
    b.destroy_ = [](void* p) { delete static_cast<T*>(p); };
    return b;
  }
  ValueBox(const ValueBox&) = delete;
  ValueBox& operator=(const ValueBox&) = delete;
  ValueBox(ValueBox&& o) noexcept { *this = std::move(o); }
  ValueBox& operator=(ValueBox&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = o.p_; assign_ = o.assign_; destroy_ = o.destroy_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~ValueBox() { reset(); }

  void* get() const { return p_; }
  bool empty() const { return p_ == nullptr; }

  // Takes `next`'s value, moved (a large value, the catalogue's, is never
  // copied), while keeping the held object's address when both hold one.
  void merge(ValueBox&& next) {
    if (!p_ && next.p_) {
      std::swap(p_, next.p_);
    } else if (p_ && !next.p_) {
      reset();
    } else if (p_ && next.p_) {
      next.assign_(p_, next.p_);
    }
    assign_ = next.assign_;
    if (next.destroy_) destroy_ = next.destroy_;
  }

 private:
  void reset() {
    if (p_ && destroy_) destroy_(p_);
    p_ = nullptr;
  }
  void* p_ = nullptr;
  void (*assign_)(void*, void*) = nullptr;
  void (*destroy_)(void*) = nullptr;
};

class FunctionFutureDispatch {
 public:
  virtual ~FunctionFutureDispatch() = default;
  virtual ValueBox compute() = 0;
};

// Computes a T (or nothing, for void) with a callable.
template <class T, class F>
class LambdaFutureDispatch_ : public FunctionFutureDispatch {
 public:
  explicit LambdaFutureDispatch_(F f) : f_(std::move(f)) {}
  ValueBox compute() override {
    if constexpr (std::is_void<T>::value) {
      f_();
      return ValueBox();
    } else {
      return ValueBox::make<T>(f_());
    }
  }

 private:
  F f_;
};

// Calls a member-like callable on an object; no value.
template <class R, class F>
class FunctionFutureDispatchM0_;
template <class F>
class FunctionFutureDispatchM0_<void, F> : public FunctionFutureDispatch {
 public:
  FunctionFutureDispatchM0_(void* object, F f) : object_(object), f_(std::move(f)) {}
  ValueBox compute() override {
    f_();
    return ValueBox();
  }
  void* object() const { return object_; }

 private:
  void* object_;
  F f_;
};

class FunctionFutureImpl : public FutureImpl {
 public:
  explicit FunctionFutureImpl(std::unique_ptr<FunctionFutureDispatch> d) : dispatch_(std::move(d)) {}
  ~FunctionFutureImpl() override {
    dispatch_.reset();
  }

  void activate() override {
    if (dispatch_) value_.merge(dispatch_->compute());
    evaluated_ = true;
    notifyListeners(this);
  }
  bool isReady() const override { return evaluated_; }
  // A read before the first evaluation evaluates first.
  void* value() override {
    if (!evaluated_) activate();
    return value_.get();
  }
  bool evaluated() const { return evaluated_; }

 private:
  std::unique_ptr<FunctionFutureDispatch> dispatch_;
  ValueBox value_;
  bool evaluated_ = false;
};

// Builds a function future computing f() each time one of `sources` notifies.
// With `now`, evaluates at once; otherwise at the first notification or read.
template <class F>
Future_<std::invoke_result_t<F>> functionFuture(std::initializer_list<FutureHandle> sources, F f,
                                                 bool now = true) {
  using T = std::invoke_result_t<F>;
  auto* impl = new FunctionFutureImpl(std::make_unique<LambdaFutureDispatch_<T, F>>(std::move(f)));
  for (const FutureHandle& s : sources)
    if (s) connect(s.get(), impl);
  auto h = Future_<T>::adopt(impl);
  if (now) activateNow(impl);
  return h;
}
