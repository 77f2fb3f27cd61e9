#pragma once
// The camera's manufacturing name: a text of at most 15 characters and its
// NUL in the first 16 bytes of the EEPROM. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/eeprom.h"
#include "core/device/mfg_info.h"

class DeviceImpl;

class MfgInfo_vexa5u3mt9v022 : public DeviceInterfaces::MfgInfoImpl {
 public:
  static constexpr int kNameField = 16;
  // One byte beyond the field, so that a field without NUL is seen as such.
  static constexpr int kReadLength = 17;

  explicit MfgInfo_vexa5u3mt9v022(DeviceImpl* device);
  ~MfgInfo_vexa5u3mt9v022() override;

  // A name longer than 15 characters is cut to 15: the record behind the
  // field must never be touched.
  void setName(const std::string& name) override;
  Future_<std::string> name() override;

  // The bytes up to the first NUL; "???" when there is none.
  static std::string nameFromBytes(const std::vector<std::uint8_t>& bytes);

 private:
  void startRead();

  std::shared_ptr<DeviceInterfaces::EEPromImpl> eeprom_;
  ValueFuture_<std::vector<std::uint8_t>> bytes_;
  Future_<std::vector<std::uint8_t>> pendingRead_;
  FutureHandle readWatch_;
};
