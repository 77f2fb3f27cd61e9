#pragma once
// Drivers: each lists the devices it sees and opens them by path. Drivers
// register themselves on construction (usually as static objects) and leave
// the registry on destruction. Main thread only.

#include <set>
#include <string>
#include <vector>

#include "core/device/device_ref.h"

struct DeviceInfo {
  std::string path;  // type + ":" + serial
  // Set by the driver; the FX3 driver sets the second one only.
  bool flag0 = false;
  bool flag1 = false;
  bool flag2 = false;
};

class Driver {
 public:
  explicit Driver(std::string name);
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Accepts the path for this driver and remembers it under the handle.
  virtual bool claimHandle(int handle, const std::string& path) = 0;
  // True once the open of a claimed handle has finished; `ok` tells success
  // and `device` receives a counted reference.
  virtual bool pollOpen(int handle, bool& ok, DeviceRef& device) = 0;
  virtual void releaseHandle(int handle) = 0;
  // Periodic work, every application tick (serviceDrivers).
  virtual void service() {}
  virtual ~Driver();

  // Moves whenever the driver's list of devices may have changed.
  virtual int changeCount() = 0;
  // Starts a listing; returns its request id.
  virtual int beginEnumerate() = 0;
  // True once the listing has finished; fills `list`.
  virtual bool pollEnumerate(int requestId, bool& ok, std::vector<DeviceInfo>& list) = 0;
  virtual void cancelEnumerate(int requestId) = 0;

  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// Every registered driver, ordered by identity.
const std::set<Driver*>& registeredDrivers();

// Takes a fresh handle (every call consumes one, accepted or not) and offers
// it with the path to each driver; the handle at the first that accepts,
// else -1.
int claimDevicePath(const std::string& path);
// True at the first driver that reports the open of `handle` finished.
bool pollDeviceOpen(int handle, bool& ok, DeviceRef& device);
// Every driver forgets the handle.
void releaseDeviceHandle(int handle);
// Runs service on every driver. Runs in the application tick after the
// device service.
void serviceDrivers();
