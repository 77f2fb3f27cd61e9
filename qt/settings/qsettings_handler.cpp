/*
 * Maps each store and load call onto a default-constructed QSettings, turning names into keys with
 * keyFor. Each load returns false and leaves out untouched when the key is absent, so callers keep
 * their defaults.
 */
#include "qt/settings/qsettings_handler.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace {

QString key(const std::string& name) { return QString::fromStdString(QSettingsHandler::keyFor(name)); }

// A fresh QSettings object is made per call; the default constructor uses the application's
// organisation and name.
void store(const std::string& name, const QVariant& value) { QSettings().setValue(key(name), value); }

// The stored value of `name`, or an invalid variant when absent.
QVariant load(const std::string& name) {
  QSettings s;
  const QString k = key(name);
  // The contains check tells an absent key apart from a stored empty value.
  return s.contains(k) ? s.value(k) : QVariant();
}

}  // namespace

std::string QSettingsHandler::keyFor(const std::string& name) {
  QString k = QString::fromStdString(name);
  // Each character maps separately, so "Exp. Time" becomes "exp__time".
  for (QChar& c : k) c = (c.isLetter() || c.isDigit()) ? c.toLower() : QChar('_');
  return k.toStdString();
}

void QSettingsHandler::storeBytes(const std::string& name, const std::vector<std::uint8_t>& value) {
  // The byte vector is copied into a QByteArray, with its size passed as an int.
  store(name, QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<int>(value.size())));
}

void QSettingsHandler::storeString(const std::string& name, const std::string& value) {
  store(name, QString::fromStdString(value));
}

void QSettingsHandler::storeBool(const std::string& name, bool value) { store(name, value); }

void QSettingsHandler::storeInt(const std::string& name, int value) { store(name, value); }

bool QSettingsHandler::loadBytes(const std::string& name, std::vector<std::uint8_t>& out) {
  const QVariant v = load(name);
  if (!v.isValid()) return false;
  const QByteArray b = v.toByteArray();
  // The stored bytes replace whatever out held before.
  out.assign(b.begin(), b.end());
  return true;
}

bool QSettingsHandler::loadString(const std::string& name, std::string& out) {
  const QVariant v = load(name);
  if (!v.isValid()) return false;
  out = v.toString().toStdString();
  return true;
}

bool QSettingsHandler::loadBool(const std::string& name, bool& out) {
  const QVariant v = load(name);
  if (!v.isValid()) return false;
  // Whatever was stored goes through QVariant::toBool; the load still counts as found.
  out = v.toBool();
  return true;
}

bool QSettingsHandler::loadInt(const std::string& name, int& out) {
  const QVariant v = load(name);
  if (!v.isValid()) return false;
  out = v.toInt();
  return true;
}
