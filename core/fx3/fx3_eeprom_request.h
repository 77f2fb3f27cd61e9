#pragma once
// One EEPROM read or write queued on a device.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/async/dispatch.h"

class FX3Control;

using EEPromCallback = Dispatch1<void, const std::vector<std::uint8_t>&>;

struct EEPromRequest {
  long offset = 0;
  std::size_t length = 0;
  std::vector<std::uint8_t> data;  // to write, or read
  bool read = false;
  bool ok = false;
  // Reads only; runs on the main thread with the bytes read, which are
  // fewer than asked for when the read failed.
  std::unique_ptr<EEPromCallback> callback;
};

// I/O thread: carries out the request in control-packet chunks; the first
// failing chunk ends it with ok false.
void carryOut(EEPromRequest& request, FX3Control& control);
// The device is gone: the request ends unanswered (ok false, nothing read).
void abandon(EEPromRequest& request);
