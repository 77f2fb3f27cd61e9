/*
 * Type-erased callables. DispatchN is the interface, with invoke and clone, and DispatchN_ stores
 * one callable by value. CallbackN owns a DispatchN and clones it on copy, so each copy holds its
 * own callable.
 */
#pragma once
// Owned, clonable callback objects of one to three arguments.

#include <memory>
#include <type_traits>
#include <utility>

template <class R, class... A>
class DispatchN {
 public:
  virtual ~DispatchN() = default;
  virtual R invoke(A... args) = 0;
  virtual DispatchN* clone() const = 0;
};

template <class R, class F, class... A>
class DispatchN_ : public DispatchN<R, A...> {
 public:
  explicit DispatchN_(F f) : f_(std::move(f)) {}
  R invoke(A... args) override { return f_(std::forward<A>(args)...); }
  // Copies the stored callable; being virtual, it is compiled with the class, so F must be
  // copy-constructible.
  DispatchN_* clone() const override { return new DispatchN_(f_); }

 private:
  F f_;
};

template <class R, class A> using Dispatch1 = DispatchN<R, A>;
template <class R, class A, class B> using Dispatch2 = DispatchN<R, A, B>;
template <class R, class A, class B, class C> using Dispatch3 = DispatchN<R, A, B, C>;
// The underscore aliases put the callable type last, after the argument types.
template <class R, class A, class F> using Dispatch1_ = DispatchN_<R, F, A>;
template <class R, class A, class B, class F> using Dispatch2_ = DispatchN_<R, F, A, B>;
template <class R, class A, class B, class C, class F> using Dispatch3_ = DispatchN_<R, F, A, B, C>;

// An owned polymorphic callable; invoking an empty one does nothing and
// yields R's default value.
template <class R, class... A>
class CallbackN {
 public:
  CallbackN() = default;
  // The enable_if keeps this constructor from catching copies of a non-const CallbackN, which
  // would otherwise wrap one callback inside another.
  template <class F, class = std::enable_if_t<!std::is_same<std::decay_t<F>, CallbackN>::value>>
  CallbackN(F f) : d_(new DispatchN_<R, F, A...>(std::move(f))) {}  // NOLINT: implicit by design
  CallbackN(const CallbackN& o) : d_(o.d_ ? o.d_->clone() : nullptr) {}
  CallbackN(CallbackN&&) noexcept = default;
  CallbackN& operator=(const CallbackN& o) {
    // The clone is made before reset frees the old callable, so self-assignment keeps a valid
    // copy.
    d_.reset(o.d_ ? o.d_->clone() : nullptr);
    return *this;
  }
  CallbackN& operator=(CallbackN&&) noexcept = default;

  R operator()(A... args) const {
    // An empty callback returns a value-initialized R; for a void R this is a plain return.
    if (!d_) return R();
    return d_->invoke(std::forward<A>(args)...);
  }
  explicit operator bool() const { return d_ != nullptr; }

 private:
  std::unique_ptr<DispatchN<R, A...>> d_;
};

template <class R, class A> using Callback1 = CallbackN<R, A>;
template <class R, class A, class B> using Callback2 = CallbackN<R, A, B>;
template <class R, class A, class B, class C> using Callback3 = CallbackN<R, A, B, C>;

// Wraps a callable as an owned Dispatch1.
template <class R, class A, class F>
std::unique_ptr<Dispatch1<R, A>> makeDispatch1(F f) {
  return std::make_unique<Dispatch1_<R, A, F>>(std::move(f));
}
