#pragma once
// Watches a firmware upgrade for the ways it can end. The device ends it
// itself with status 1, 2 or 3; besides that the camera may disappear from
// the device list before it reported success, or the upgrade may make no
// progress at all (message, progress and status unchanged) for a long time,
// for example on a device whose I/O has stopped. Callers check after whole
// ticks (a status the device posted just before it went away is applied
// by then), never from inside a future notification. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/async/value_future.h"

class FirmwareUpgradeWatch {
 public:
  static constexpr std::uint64_t kStallMicros = 30000000;

  // `status` is the upgrade's status target; it may not have started (any
  // value outside 1..3 counts as running). `devicePath` is the camera's
  // path in the device list.
  FirmwareUpgradeWatch(Future_<std::string> message, Future_<int> progress, Future_<int> status,
                       std::string devicePath, std::uint64_t stallMicros = kStallMicros);
  FirmwareUpgradeWatch(const FirmwareUpgradeWatch&) = delete;
  FirmwareUpgradeWatch& operator=(const FirmwareUpgradeWatch&) = delete;

  // The device reported the end: status 1, 2 or 3.
  bool finished() const;
  int status() const;
  // The camera left the device list without the upgrade having succeeded
  // (it stays true once seen).
  bool vanished();
  // Nothing changed for the stall time before the upgrade finished (it
  // stays true once seen).
  bool stalled();
  // Any of the three: the program must let the operator go on.
  bool ended() { return finished() || vanished() || stalled(); }

  std::uint64_t stallMicros() const { return stallMicros_; }

 private:
  Future_<int> status_;
  std::string path_;
  std::uint64_t stallMicros_;
  std::uint64_t lastChange_;
  bool vanished_ = false;
  bool stalled_ = false;
  Future_<std::vector<std::string>> devices_;
  FutureHandle changes_;
};
