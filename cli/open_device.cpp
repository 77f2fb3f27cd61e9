/*
 * Hands the path to the framework's open future and ticks until it yields a non-empty device; a
 * ready but empty value keeps the loop ticking.
 */
#include "cli/open_device.h"

#include "core/async/tick_loop.h"
#include "core/async/value_future.h"
#include "core/device/open_device.h"

DeviceRef openDeviceWithin(const std::string& path, int timeoutMs) {
  Future_<DeviceRef> open = makeOpenDeviceFuture(makeValueFuture<std::string>(path));
  DeviceRef device;
  runTicksUntil(
      [&] {
        if (open.isReady() && open.value()) device = open.value();
        return bool(device);
      },
      timeoutMs);
  return device;
}
