/*
 * Opens the device named by a path future and keeps trying. activate claims the path and starts
 * polling, and poll waits for a driver to finish the open. A failed open stamps a retry time,
 * after which activate runs again; success stores the counted device and notifies listeners.
 */
#include "core/device/open_device.h"

#include "core/async/clock.h"
#include "core/async/milestones.h"
#include "core/async/scheduler.h"
#include "core/device/device.h"
#include "core/device/driver.h"

AsyncOpenDeviceImpl::AsyncOpenDeviceImpl(Future_<std::string> path) : source_(std::move(path)) {
  if (!source_) return;
  connect(source_.get(), this);
  if (source_.isReady()) scheduleActivation(this);
}

AsyncOpenDeviceImpl::~AsyncOpenDeviceImpl() {
  stop();
  device_.clear();
}

void AsyncOpenDeviceImpl::activate() {
  if (!source_.isReady()) return;
  const std::string path = source_.value();
  if (handle_ != -1) {
    // The open of this very path is already under way.
    if (path == path_) return;
    // A new path abandons the pending open and releases its handle before the new path is claimed.
    stop();
  }
  path_ = path;
  handle_ = claimDevicePath(path_);
  startPolling(this);
  poll();
}

void AsyncOpenDeviceImpl::poll() {
  // A failed open at time t stays quiet until now exceeds t by more than 250000 µs. The retry
  // restamps the time, so a claim that fails again waits another interval.
  if (retryTime_ != 0 && handle_ == -1) {
    const std::uint64_t now = nowMicros();
    if (now - retryTime_ <= kRetryMicros) return;
    retryTime_ = now;
    activate();
    return;
  }
  if (handle_ == -1) {
    stopPolling(this);
    return;
  }
  bool ok = false;
  DeviceRef opened;
  if (!pollDeviceOpen(handle_, ok, opened)) return;
  handle_ = -1;
  if (ok) {
    markMilestone("camera opened");
    retryTime_ = 0;
    device_ = std::move(opened);
    ready_ = true;
    notifyListeners(this);
  } else {
    retryTime_ = nowMicros();
  }
}

void AsyncOpenDeviceImpl::stop() {
  stopPolling(this);
  if (handle_ != -1) releaseDeviceHandle(handle_);
  handle_ = -1;
}

Future_<DeviceRef> makeOpenDeviceFuture(Future_<std::string> path) {
  return Future_<DeviceRef>::adopt(new AsyncOpenDeviceImpl(std::move(path)));
}
