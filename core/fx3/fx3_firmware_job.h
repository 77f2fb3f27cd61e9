#pragma once
// Programming a firmware image into the camera's flash: erase the sectors it
// needs, write it in 2048-byte pieces, restart the camera. Runs on the
// device's I/O thread and reports through the job's three targets
// (status: 0 running, 1 erase failed, 2 write failed, 3 done).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/async/value_future.h"

class FX3Control;

struct FX3FirmwareJob {
  std::vector<std::uint8_t> image;
  ValueFuture_<std::string> message;
  ValueFuture_<int> progress;  // percent
  ValueFuture_<int> status;
};

// The erase-status poll has no bound of its own on the camera: the host
// waits between polls and gives up after a while.
struct FX3FirmwareTiming {
  int pollDelayMs = 10;
  int eraseLimitMs = 10000;  // per sector
};

// `pause(ms)` waits between status polls; false means the device is
// closing, which ends the erase as failed.
void runFirmwareJob(const FX3FirmwareJob& job, FX3Control& control, const FX3FirmwareTiming& timing,
                    const std::function<bool(int)>& pause);

// Reports a job that never ran (its device went away first) as a failed
// erase. Main thread.
void failFirmwareJob(const FX3FirmwareJob& job);
