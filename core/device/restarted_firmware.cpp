/*
 * Follows a camera through its restart, one step per poll. While no open is in flight and the
 * retry time has come, it opens the path again. A device other than the programmed one that has a
 * firmware manager starts a version read, and that read's result makes the state Ready. Any poll
 * still Waiting at the deadline drops its futures and device and becomes GaveUp, and Ready and
 * GaveUp are then returned unchanged.
 */
#include "core/device/restarted_firmware.h"

#include "core/async/clock.h"
#include "core/async/value_future.h"
#include "core/device/device.h"
#include "core/device/open_device.h"

using DeviceInterfaces::FirmwareManagerImpl;

namespace {
// Between asking again while the path still leads to the programmed device.
constexpr std::uint64_t kReopenPauseMicros = 100000;
}  // namespace

RestartedFirmware::RestartedFirmware(std::string path, DeviceRef programmed, std::uint64_t patienceMicros)
    : path_(std::move(path)), programmed_(std::move(programmed)), deadline_(nowMicros() + patienceMicros) {}

RestartedFirmware::State RestartedFirmware::poll() {
  if (state_ != State::Waiting) return state_;
  const std::uint64_t now = nowMicros();
  if (read_) {
    if (read_.isReady()) {
      version_ = read_.value();
      read_.clear();
      state_ = State::Ready;
    }
  } else if (!open_) {
    if (now >= retryAt_) open_ = makeOpenDeviceFuture(makeValueFuture(path_));
  } else if (open_.isReady() && open_.value()) {
    DeviceRef found = open_.value();
    // The same device as before, or one without a firmware manager, gives null here, and the next
    // open waits 100 ms.
    auto firmware = found != programmed_ ? getInterface<FirmwareManagerImpl>(found.get()) : nullptr;
    if (firmware) {
      device_ = found;
      programmed_.clear();
      read_ = firmware->version();
    } else {
      // Still the device from before the restart: ask again shortly.
      retryAt_ = now + kReopenPauseMicros;
    }
    open_.clear();
  }
  if (state_ == State::Waiting && now >= deadline_) {
    open_.clear();
    read_.clear();
    device_.clear();
    state_ = State::GaveUp;
  }
  return state_;
}
