#pragma once
// How bindings hand user input to futures: a queued assignment posted to the
// bound value future, which on the main thread applies at once.

#include <utility>

#include "core/async/value_future.h"
#include "qt/bind/window_log.h"

// Posts `v` to `target`. A target that is not a value future of T cannot be
// assigned; that is logged and the value is dropped.
template <class T>
void assignFuture(const Future_<T>& target, T v) {
  auto* impl = dynamic_cast<ValueFutureImpl<T>*>(target.get());
  if (!impl) {
    LUMARO_WARNING(lcUi) << "binding: the bound future cannot be assigned";
    return;
  }
  ValueFutureImpl<T>::postValue(impl, std::move(v));
}

// A future that holds `v` from the start, for fixed texts, states and ranges.
template <class T>
Future_<T> constantFuture(T v) {
  return makeValueFuture<T>(std::move(v));
}
