#pragma once
// A device's firmware: its version, its model and replacing it with a new
// image. Main thread only; the device programs the image on its own thread
// and posts to the three upgrade targets from there.

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/async/value_future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

struct FirmwareVersion {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t patch = 0;
  std::string suffix;  // empty for the cameras of this system

  bool operator==(const FirmwareVersion& o) const {
    return major == o.major && minor == o.minor && patch == o.patch && suffix == o.suffix;
  }
  bool operator!=(const FirmwareVersion& o) const { return !(*this == o); }
};

// "1.4.2", or "1.4.2-beta" with the suffix "beta".
std::string firmwareVersionText(const FirmwareVersion& version);

class FirmwareManagerImpl : public DeviceInterfaceImpl {
 public:
  // Read from the device; ready once the read has completed.
  virtual Future_<FirmwareVersion> version() = 0;
  // The device type the firmware is made for.
  virtual Future_<std::string> model() = 0;
  virtual Future_<bool> upgradeSupported() = 0;
  // Programs `image` from flash offset 0. Status: 0 running, 1 erase failed,
  // 2 write failed, 3 done (the device then restarts with the new firmware).
  virtual void upgrade(const std::vector<std::uint8_t>& image, const ValueFuture_<std::string>& message,
                       const ValueFuture_<int>& progress, const ValueFuture_<int>& status) = 0;
};

}  // namespace DeviceInterfaces
