/*
 * Formats a version as major.minor.patch, adding a hyphen and the suffix only when the suffix is
 * not empty.
 */
#include "core/device/firmware_manager.h"

namespace DeviceInterfaces {

std::string firmwareVersionText(const FirmwareVersion& version) {
  std::string text = std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
                     std::to_string(version.patch);
  if (!version.suffix.empty()) text += "-" + version.suffix;
  return text;
}

}  // namespace DeviceInterfaces
