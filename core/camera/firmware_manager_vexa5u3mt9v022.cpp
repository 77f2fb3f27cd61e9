/*
 * Serves the camera's firmware interface. Model and upgrade support are fixed futures made once.
 * The version comes from running the firmware-version register program and converting its values.
 * Upgrades are handed straight to the device.
 */
#include "core/camera/firmware_manager_vexa5u3mt9v022.h"

#include "core/camera/follow_future.h"
#include "core/camera/vexa_camera.h"
#include "core/device/device.h"

using DeviceInterfaces::FirmwareVersion;

FirmwareManagerImpl_vexa5u3mt9v022::FirmwareManagerImpl_vexa5u3mt9v022(DeviceImpl* device)
    : device_(device),
      model_(makeValueFuture<std::string>(vexa::kDeviceType)),
      supported_(makeValueFuture<bool>(true)) {}

Future_<FirmwareVersion> FirmwareManagerImpl_vexa5u3mt9v022::version() {
  Future_<RegisterValues> read = device_->runRegisterProgram(parseRegisterProgram(vexa::kReadFirmwareVersionProgram));
  // Unready until the program's values arrive, then holds versionFromValues of them.
  return followFuture<FirmwareVersion>(read, versionFromValues);
}

Future_<std::string> FirmwareManagerImpl_vexa5u3mt9v022::model() { return model_; }

Future_<bool> FirmwareManagerImpl_vexa5u3mt9v022::upgradeSupported() { return supported_; }

void FirmwareManagerImpl_vexa5u3mt9v022::upgrade(const std::vector<std::uint8_t>& image,
                                                const ValueFuture_<std::string>& message,
                                                const ValueFuture_<int>& progress, const ValueFuture_<int>& status) {
  device_->upgradeFirmware(image, message, progress, status);
}

FirmwareVersion FirmwareManagerImpl_vexa5u3mt9v022::versionFromValues(const RegisterValues& values) {
  FirmwareVersion v;
  // Any other count yields the default-constructed version. For example, two values give major,
  // minor and patch all 0.
  if (values.size() != 3) return v;
  v.major = std::int32_t(values[0].second);
  v.minor = std::int32_t(values[1].second);
  v.patch = std::int32_t(values[2].second);
  return v;
}
