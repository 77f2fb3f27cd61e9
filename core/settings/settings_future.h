#pragma once
// Settings-backed futures: one Future_<T> per request that starts with the
// stored value of a QSettings key and writes every change back at once. All
// futures of one key follow one shared stored future, so a change made
// through any of them shows in all of them within the same step.
//
// T is int, bool, std::string or UID (kept as its 32-digit text form) and is
// always named explicitly: settingsFuture<int>("recordlist_sort_mode", 0).
// Main thread only.

#include <string>

#include "core/async/dispatch.h"
#include "core/async/future.h"
#include "core/async/uid.h"

template <class T>
struct SettingsValue {
  using type = T;
};
template <class T>
using SettingsValueT = typename SettingsValue<T>::type;  // blocks deduction

// The future of `key`: the stored value (or `defaultValue` when the key is
// absent; the default is not written). Setting it writes the key and updates
// every other future of the key; `onChange` then runs with each new value of
// this future, whichever future the change came through.
template <class T>
Future_<T> settingsFuture(const std::string& key, const SettingsValueT<T>& defaultValue,
                          Callback1<void, const T&> onChange = {});

// Writes `value` under `key`, then sets the key's stored future (if one
// lives) and notifies its followers, even when the value did not change.
template <class T>
void writeSetting(const std::string& key, const SettingsValueT<T>& value);

// The shared stored future of `key` while one lives; otherwise empty.
template <class T>
Future_<T> storedSettingsFuture(const std::string& key);
