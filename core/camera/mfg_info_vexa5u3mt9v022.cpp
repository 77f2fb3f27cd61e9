/*
 * Keeps the camera's name in the EEPROM's first bytes. Each name() call and each setName starts a
 * fresh read, whose watcher copies the bytes into bytes_. name() maps that value future through
 * nameFromBytes, so every name future follows the latest read. Without an EEPROM interface nothing
 * is read or written.
 */
#include "core/camera/mfg_info_vexa5u3mt9v022.h"

#include <algorithm>

#include "core/async/function_future.h"
#include "core/camera/follow_future.h"
#include "core/device/device.h"

MfgInfo_vexa5u3mt9v022::MfgInfo_vexa5u3mt9v022(DeviceImpl* device)
    : eeprom_(getInterface<DeviceInterfaces::EEPromImpl>(device)),
      bytes_(makeValueFuture<std::vector<std::uint8_t>>()) {}

// The watcher holds raw pointers into this object's futures, so it is cleared before they go.
MfgInfo_vexa5u3mt9v022::~MfgInfo_vexa5u3mt9v022() { readWatch_.clear(); }

void MfgInfo_vexa5u3mt9v022::setName(const std::string& name) {
  if (!eeprom_) return;
  // A 20-character name becomes its first 15 characters plus a NUL: 16 bytes written at offset 0.
  const std::size_t length = std::min<std::size_t>(name.size(), kNameField - 1);
  std::vector<std::uint8_t> field(name.begin(), name.begin() + std::ptrdiff_t(length));
  field.push_back(0);
  eeprom_->write(0, field.data(), int(field.size()));
  startRead();
}

Future_<std::string> MfgInfo_vexa5u3mt9v022::name() {
  startRead();
  return followFuture<std::string>(Future_<std::vector<std::uint8_t>>(bytes_), nameFromBytes);
}

std::string MfgInfo_vexa5u3mt9v022::nameFromBytes(const std::vector<std::uint8_t>& bytes) {
  const auto nul = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
  if (nul == bytes.end()) return "???";
  return std::string(bytes.begin(), nul);
}

void MfgInfo_vexa5u3mt9v022::startRead() {
  if (!eeprom_) return;
  // A read still running is superseded: its answer would be older.
  deferRelease(std::move(readWatch_));
  pendingRead_ = eeprom_->read(0, kReadLength);
  FutureImpl* read = pendingRead_.get();
  ValueFutureImpl<std::vector<std::uint8_t>>* target = bytes_.impl();
  readWatch_ = functionFuture({pendingRead_}, [read, target]() {
    if (read->isReady()) target->setValue(*static_cast<std::vector<std::uint8_t>*>(read->value()));
  }, pendingRead_.isReady());
}
