#pragma once
// The device behind a path future: claims the path with the drivers, polls
// the open and, while the device is absent, tries again about every 250 ms.

#include <cstdint>
#include <string>

#include "core/async/future.h"
#include "core/device/device_ref.h"

class AsyncOpenDeviceImpl : public FutureImpl {
 public:
  // Listens to `path`; activation is queued when it already holds a path.
  explicit AsyncOpenDeviceImpl(Future_<std::string> path);
  ~AsyncOpenDeviceImpl() override;

  void activate() override;
  void poll() override;
  // Leaves the polled set and releases a claimed handle.
  void stop() override;
  // DeviceRef; empty until a device was opened.
  void* value() override { return &device_; }

  static constexpr std::uint64_t kRetryMicros = 250000;

 private:
  DeviceRef device_;
  Future_<std::string> source_;
  std::string path_;
  int handle_ = -1;
  std::uint64_t retryTime_ = 0;
};

Future_<DeviceRef> makeOpenDeviceFuture(Future_<std::string> path);
