#pragma once
// Keeps at most one write program of a kind running on a device: a write
// that arrives while one runs waits, and a newer one replaces it, so a burst
// of changes (a slider being dragged) ends with the last value written.
// Main thread only.

#include <cstdint>

#include "core/async/future.h"
#include "core/device/register_program.h"

class DeviceImpl;

class WriteCoalescer {
 public:
  // `program` is the write program's text with one placeholder.
  WriteCoalescer(DeviceImpl* device, const char* program);
  ~WriteCoalescer();
  WriteCoalescer(const WriteCoalescer&) = delete;
  WriteCoalescer& operator=(const WriteCoalescer&) = delete;

  void write(std::uint32_t value);

 private:
  void pump();

  DeviceImpl* device_;  // owns the interface that owns this object
  RegisterProgram program_;
  Future_<RegisterValues> running_;
  FutureHandle runningWatch_;
  RegisterProgram waiting_;
  bool isWaiting_ = false;
};
