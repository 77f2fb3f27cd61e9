/*
 * Backs each settings future with a key in QSettings and with the key's one shared stored future.
 * settingsFuture reads the key, finds or makes the stored future, and creates a value future that
 * follows it. A change made through this future writes the key, then sets and notifies the stored
 * future, so every other future of the key follows within the same step.
 */
#include "core/settings/settings_future.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>

#include "core/async/function_future.h"
#include "core/async/value_future.h"
#include "core/settings/stored_value_future.h"

template <class T>
typename StoredValueFutureInternalImpl<T>::Registry& StoredValueFutureInternalImpl<T>::registry() {
  // One registry per value type, made on first use.
  static Registry r;
  return r;
}

namespace {

// Encodings in the store. Unconvertible values give the conversion's zero.
QVariant encode(int v) { return v; }
QVariant encode(bool v) { return v; }
QVariant encode(const std::string& v) { return QString::fromStdString(v); }
QVariant encode(const UID& v) { return QString::fromStdString(v.toString()); }

template <class T>
T decode(const QVariant& v);
template <> int decode<int>(const QVariant& v) { return v.toInt(); }
template <> bool decode<bool>(const QVariant& v) { return v.toBool(); }
template <> std::string decode<std::string>(const QVariant& v) { return v.toString().toStdString(); }
// Text that does not parse gives whatever UID::parse returns.
template <> UID decode<UID>(const QVariant& v) { return UID::parse(v.toString().toStdString()); }

QString qkey(const std::string& key) { return QString::fromStdString(key); }

}  // namespace

template <class T>
void writeSetting(const std::string& key, const SettingsValueT<T>& value) {
  QSettings().setValue(qkey(key), encode(value));
  if (auto* stored = StoredValueFutureInternalImpl<T>::find(key)) {
    stored->set(value);
    notifyListeners(stored);
  }
}

template <class T>
Future_<T> settingsFuture(const std::string& key, const SettingsValueT<T>& defaultValue,
                          Callback1<void, const T&> onChange) {
  using Stored = StoredValueFutureInternalImpl<T>;
  // The default is encoded as the fallback, so an absent key decodes back to the default without
  // being written.
  const T read = decode<T>(QSettings().value(qkey(key), encode(defaultValue)));

  // A live stored future's value wins over what the store holds.
  FutureHandle storedRef;
  Stored* stored = Stored::find(key);
  if (stored) {
    storedRef = FutureHandle::share(stored);
  } else {
    stored = new Stored(key, read);
    storedRef = FutureHandle::adopt(stored);
  }

  auto* result = new ValueFutureImpl<T>(read);
  Future_<T> handle = Future_<T>::adopt(result);

  // Set while the result takes over the shared value, so that following a
  // change does not write the key a second time.
  auto following = std::make_shared<bool>(false);
  auto follow = [result, stored, following]() {
    *following = true;
    result->setValue(stored->get());
    *following = false;
  };
  auto* follower = new FunctionFutureImpl(std::make_unique<LambdaFutureDispatch_<void, decltype(follow)>>(follow));
  connect(stored, follower);
  result->attach(FutureHandle::adopt(follower));
  // Running the follower now gives result the stored future's value at once, so a live shared
  // value replaces what was just read.
  activateNow(follower);

  // Installed after the first follow, so syncing at creation does not write the key.
  result->setChangeCallback(makeDispatch1<void, const T&>(
      [key, following, onChange = std::move(onChange)](const T& v) {
        // The writeSetting call notifies this future's own follower too, which sets the same value
        // again with following true, so the key is written only once.
        if (!*following) writeSetting<T>(key, v);
        onChange(v);
      }));
  return handle;
}

template <class T>
Future_<T> storedSettingsFuture(const std::string& key) {
  return Future_<T>::share(StoredValueFutureInternalImpl<T>::find(key));
}

// The templates are defined only here, so just these four types link.
#define LUMARO_SETTINGS_INSTANTIATE(T)                                                            \
  template Future_<T> settingsFuture<T>(const std::string&, const T&, Callback1<void, const T&>); \
  template void writeSetting<T>(const std::string&, const T&);                                    \
  template Future_<T> storedSettingsFuture<T>(const std::string&);
LUMARO_SETTINGS_INSTANTIATE(int)
LUMARO_SETTINGS_INSTANTIATE(bool)
LUMARO_SETTINGS_INSTANTIATE(std::string)
LUMARO_SETTINGS_INSTANTIATE(UID)
