#pragma once
// A value future that follows another future through a conversion.

#include <utility>

#include "core/async/function_future.h"
#include "core/async/value_future.h"

// Takes convert(source's value) whenever `source` notifies while ready (and
// at once when it already is); not ready before that. Equal results notify
// nobody. The result keeps `source` alive.
template <class T, class S, class F>
Future_<T> followFuture(const Future_<S>& source, F convert) {
  auto result = makeValueFuture<T>();
  ValueFutureImpl<T>* target = result.impl();
  FutureImpl* from = source.get();
  auto watch = functionFuture({source}, [target, from, convert = std::move(convert)]() {
    if (from->isReady()) target->setValue(convert(*static_cast<S*>(from->value())));
  }, source.isReady());
  target->attach(std::move(watch));
  return result;
}
