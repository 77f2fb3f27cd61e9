#pragma once
// Value futures, queued assignments and postAssign.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/async/dispatch.h"
#include "core/async/future.h"

// A queued action applied on the main thread.
class ValueFutureAssign {
 public:
  virtual ~ValueFutureAssign() = default;
  virtual void apply() = 0;
};

template <class F>
class ValueFutureAssignFunc : public ValueFutureAssign {
 public:
  explicit ValueFutureAssignFunc(F f) : f_(std::move(f)) {}
  void apply() override { f_(); }

 private:
  F f_;
};

// Applies at once on the main thread; from any other thread queues for the
// next coreTick. The poster must hold a reference to target while posting.
// Assignments to a target destroyed before they apply are dropped silently.
void postAssign(FutureImpl* target, std::unique_ptr<ValueFutureAssign> assignment);

namespace async_detail {
// Every value future owns a pending-assignment queue for its lifetime.
void registerAssignTarget(FutureImpl* target);
void unregisterAssignTarget(FutureImpl* target);
}  // namespace async_detail

template <class T>
class ValueFutureImpl : public FutureImpl {
 public:
  ValueFutureImpl() { async_detail::registerAssignTarget(this); }
  explicit ValueFutureImpl(T initial) : value_(std::move(initial)) {
    ready_ = true;
    async_detail::registerAssignTarget(this);
  }
  ~ValueFutureImpl() override {
    async_detail::unregisterAssignTarget(this);
    attached_.clear();
  }

  void* value() override { return &value_; }
  const T& get() const { return value_; }

  // Stores and notifies unless the value is ready and equal.
  void setValue(const T& v) {
    if (ready_ && value_ == v) return;
    value_ = v;
    ready_ = true;
    notifyListeners(this);
    if (forward_) postValue(forward_, value_);
    if (onChange_) onChange_->invoke(value_);
  }
  // Stores and notifies even when equal (used by direct settings writes).
  void forceValue(const T& v) {
    value_ = v;
    ready_ = true;
    notifyListeners(this);
  }
  // Drops the value: not ready, listeners notified.
  void clearValue() {
    if (!ready_) return;
    ready_ = false;
    value_ = T();
    notifyListeners(this);
  }

  void setForwardTarget(ValueFutureImpl<T>* target) { forward_ = target; }
  void setChangeCallback(std::unique_ptr<Dispatch1<void, const T&>> cb) { onChange_ = std::move(cb); }
  void attach(FutureHandle f) { attached_ = std::move(f); }

  // Posts `v` to `target` (the caller holds a reference to target).
  static void postValue(ValueFutureImpl<T>* target, T v) {
    auto apply = [target, v = std::move(v)]() { target->setValue(v); };
    postAssign(target, std::make_unique<ValueFutureAssignFunc<decltype(apply)>>(std::move(apply)));
  }

 private:
  T value_{};
  ValueFutureImpl<T>* forward_ = nullptr;
  std::unique_ptr<Dispatch1<void, const T&>> onChange_;
  FutureHandle attached_;
};

// Typed value-future handle: a Future_<T> that can be set.
template <class T>
class ValueFuture_ : public Future_<T> {
 public:
  ValueFuture_() = default;
  static ValueFuture_ create() { return ValueFuture_(new ValueFutureImpl<T>()); }
  static ValueFuture_ create(T initial) { return ValueFuture_(new ValueFutureImpl<T>(std::move(initial))); }

  ValueFutureImpl<T>* impl() const { return static_cast<ValueFutureImpl<T>*>(this->p_); }
  void set(const T& v) const { impl()->setValue(v); }
  // From any thread.
  void post(T v) const { ValueFutureImpl<T>::postValue(impl(), std::move(v)); }

 private:
  explicit ValueFuture_(ValueFutureImpl<T>* p) { this->p_ = p; }
};

template <class T>
ValueFuture_<T> makeValueFuture() { return ValueFuture_<T>::create(); }
template <class T>
ValueFuture_<T> makeValueFuture(T initial) { return ValueFuture_<T>::create(std::move(initial)); }
