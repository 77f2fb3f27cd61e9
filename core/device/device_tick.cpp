// Joins the device framework to the application tick: open devices first
// (then the handles they left for release), then the drivers.
#include "core/async/main_tick.h"
#include "core/device/device.h"
#include "core/device/driver.h"

namespace {
const TickHookRegistration deviceService(TickStage::DeviceService, [] { serviceDevices(); });
const TickHookRegistration driverPoll(TickStage::DriverPoll, [] { serviceDrivers(); });
}  // namespace
