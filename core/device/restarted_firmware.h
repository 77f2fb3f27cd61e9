#pragma once
// After a successful upgrade the camera restarts from its new image and
// comes back as a new device at the same path. RestartedFirmware follows
// that: it opens the path again until the device found is another than the
// one programmed and has a firmware manager, then reads its version. A
// camera whose new image does not boot never comes back as a camera: the
// follower gives up after kPatienceMicros. Polled between ticks; main
// thread only.

#include <cstdint>
#include <string>

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/device/firmware_manager.h"

class RestartedFirmware {
 public:
  static constexpr std::uint64_t kPatienceMicros = 20000000;
  enum class State { Waiting, Ready, GaveUp };

  // `programmed` is the device the image was sent to (it may be empty).
  RestartedFirmware(std::string path, DeviceRef programmed, std::uint64_t patienceMicros = kPatienceMicros);
  RestartedFirmware(const RestartedFirmware&) = delete;
  RestartedFirmware& operator=(const RestartedFirmware&) = delete;

  State poll();
  // The version the restarted camera reports, once Ready.
  const DeviceInterfaces::FirmwareVersion& version() const { return version_; }
  // The restarted device, once Ready.
  const DeviceRef& device() const { return device_; }

 private:
  std::string path_;
  DeviceRef programmed_;
  std::uint64_t deadline_;
  std::uint64_t retryAt_ = 0;
  State state_ = State::Waiting;
  Future_<DeviceRef> open_;
  DeviceRef device_;
  Future_<DeviceInterfaces::FirmwareVersion> read_;
  DeviceInterfaces::FirmwareVersion version_;
};
