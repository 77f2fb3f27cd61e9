/*
 * Keeps the process-wide registry of drivers and passes each device request on to them. Claiming a
 * path stops at the first driver that accepts it, and polling an open stops at the first driver
 * that reports it finished. Releasing a handle and servicing reach every driver.
 */
#include "core/device/driver.h"

#include <cstdint>
#include <vector>


namespace {

std::set<Driver*>& driverRegistry() {
  // Allocated once and never freed, so the set still exists when drivers unregister during static
  // destruction.
  static auto* r = new std::set<Driver*>;
  return *r;
}

// Handles start at 1 and are never reused; -1 stands for no handle.
std::int32_t nextHandle = 1;

// A driver's operations may, in principle, register or unregister drivers;
// walk a snapshot and skip the ones gone meanwhile.
template <class F>
bool forEachDriverUntil(F f) {
  const std::vector<Driver*> snapshot(driverRegistry().begin(), driverRegistry().end());
  for (Driver* d : snapshot)
    if (driverRegistry().count(d) && f(*d)) return true;
  return false;
}

}  // namespace

Driver::Driver(std::string name) : name_(std::move(name)) { driverRegistry().insert(this); }

Driver::~Driver() { driverRegistry().erase(this); }

const std::set<Driver*>& registeredDrivers() { return driverRegistry(); }

int claimDevicePath(const std::string& path) {
  const int handle = nextHandle++;
  const bool claimed = forEachDriverUntil([&](Driver& d) { return d.claimHandle(handle, path); });
  return claimed ? handle : -1;
}

bool pollDeviceOpen(int handle, bool& ok, DeviceRef& device) {
  return forEachDriverUntil([&](Driver& d) { return d.pollOpen(handle, ok, device); });
}

void releaseDeviceHandle(int handle) {
  forEachDriverUntil([&](Driver& d) {
    d.releaseHandle(handle);
    return false;
  });
}

void serviceDrivers() {
  forEachDriverUntil([](Driver& d) {
    d.service();
    return false;
  });
}
