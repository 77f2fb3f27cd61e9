#pragma once
// The camera's firmware: the version its firmware registers report, and
// upgrades programmed by the FX3 device's firmware job. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/device/firmware_manager.h"
#include "core/device/register_program.h"

class DeviceImpl;

class FirmwareManagerImpl_vexa5u3mt9v022 : public DeviceInterfaces::FirmwareManagerImpl {
 public:
  // The device owns this object (its interface cache); it is not counted.
  explicit FirmwareManagerImpl_vexa5u3mt9v022(DeviceImpl* device);

  // Reads the three version registers anew at every call.
  Future_<DeviceInterfaces::FirmwareVersion> version() override;
  Future_<std::string> model() override;
  Future_<bool> upgradeSupported() override;
  void upgrade(const std::vector<std::uint8_t>& image, const ValueFuture_<std::string>& message,
               const ValueFuture_<int>& progress, const ValueFuture_<int>& status) override;

  // Major, minor and patch in read order; all 0 unless three values came.
  static DeviceInterfaces::FirmwareVersion versionFromValues(const RegisterValues& values);

 private:
  DeviceImpl* device_;
  Future_<std::string> model_;
  Future_<bool> supported_;
};
