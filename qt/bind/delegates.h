#pragma once
// Passing values to the delegates of a binding: only delegates named for the
// value's type (delegateTypeName<T>()) take part, in list order.

#include "qt/settings/delegate.h"

template <class T>
void notifyDelegates(const Delegates& delegates, const T& value) {
  for (const Delegate& d : delegates)
    if (d && d->name() == delegateTypeName<T>()) d->notify(&value);
}

// A delegate that keeps no value leaves *value unchanged.
template <class T>
void loadDelegates(const Delegates& delegates, T* value) {
  for (const Delegate& d : delegates)
    if (d && d->name() == delegateTypeName<T>()) d->load(value);
}
