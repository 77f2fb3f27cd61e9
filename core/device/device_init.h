#pragma once
// Capability interface: brings a freshly opened device into working order
// (the camera's sensor set-up). The transport calls init once, at the end of
// opening, and delivers frames only while ready holds. Main thread only.

#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

class DeviceInitImpl : public DeviceInterfaceImpl {
 public:
  // Starts the set-up (for example its register programs).
  virtual void init() = 0;
  // True once the set-up has completed.
  virtual bool ready() = 0;
};

}  // namespace DeviceInterfaces
