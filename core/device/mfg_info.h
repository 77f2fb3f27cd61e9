#pragma once
// The manufacturing name a camera keeps in its memory. Main thread only.

#include <string>

#include "core/async/future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

class MfgInfoImpl : public DeviceInterfaceImpl {
 public:
  // Writes the name (cut to what the field holds), then reads it back.
  virtual void setName(const std::string& name) = 0;
  // Starts a read; the future follows every later read as well.
  virtual Future_<std::string> name() = 0;
};

}  // namespace DeviceInterfaces
