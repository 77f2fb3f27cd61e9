#pragma once
// Reading a future that may hold no value. Internal to the GL stages.

#include "core/async/future.h"

template <class T>
T futureValueOr(const Future_<T>& f, T fallback) {
  const T* v = f.isReady() ? f.valuePtr() : nullptr;
  return v ? *v : fallback;
}
