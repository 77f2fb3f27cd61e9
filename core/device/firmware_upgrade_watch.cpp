/*
 * Judges whether a firmware upgrade is over from three things it holds: the status future, its own
 * device-list enumeration, and a function future on message, progress and status that stamps the
 * time of each change. vanished and stalled latch once they turn true.
 */
#include "core/device/firmware_upgrade_watch.h"

#include <algorithm>

#include "core/async/clock.h"
#include "core/async/function_future.h"
#include "core/device/enumerate_devices.h"

FirmwareUpgradeWatch::FirmwareUpgradeWatch(Future_<std::string> message, Future_<int> progress, Future_<int> status,
                                           std::string devicePath, std::uint64_t stallMicros)
    : status_(std::move(status)), path_(std::move(devicePath)), stallMicros_(stallMicros),
      lastChange_(nowMicros()), devices_(makeEnumerateDevicesFuture()) {
  changes_ = functionFuture({message, progress, status_}, [this]() { lastChange_ = nowMicros(); }, false);
}

// Until the status target holds a value, the upgrade counts as running (0).
int FirmwareUpgradeWatch::status() const { return status_.isReady() ? status_.value() : 0; }

bool FirmwareUpgradeWatch::finished() const {
  const int s = status();
  return s >= 1 && s <= 3;
}

bool FirmwareUpgradeWatch::vanished() {
  // A camera that went away after a failure still explains the failure; one
  // that went away after success is restarting.
  if (!vanished_ && status() != 3 && devices_.isReady()) {
    const std::vector<std::string>& list = devices_.value();
    vanished_ = std::find(list.begin(), list.end(), path_) == list.end();
  }
  return vanished_;
}

bool FirmwareUpgradeWatch::stalled() {
  // With the default 30000000 µs, the flag latches once 30 s pass with no change; a finished
  // upgrade never becomes stalled.
  if (!stalled_ && !finished()) stalled_ = nowMicros() - lastChange_ >= stallMicros_;
  return stalled_;
}
