#pragma once
// Exposure, gain and their automatic modes of the camera's five sensors, as
// register programs. Each getter runs a tagged read program and follows it;
// exposure and gain writes go through write coalescers, the automatic modes
// are written at once. Half a second after the last change (checked every
// half second) the device re-runs its tagged reads, so every getter shows
// what the sensors really took; while an automatic mode reads as on, the
// exposure and gain reads (common and per sensor) re-run at every check, as
// the sensors move them on their own. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/camera/write_coalescer.h"
#include "core/device/image_sensor_controls.h"

class DeviceImpl;

class ImageSensorControls_vexa5u3mt9v022 : public DeviceInterfaces::ImageSensorControlsImpl {
 public:
  static constexpr int kRefreshMicros = 500000;

  explicit ImageSensorControls_vexa5u3mt9v022(DeviceImpl* device);
  ~ImageSensorControls_vexa5u3mt9v022() override;

  Future_<std::vector<std::string>> videoModes() override;
  Future_<std::string> videoMode() override;
  void setVideoMode(const std::string&) override {}
  Future_<int> sensorWidth() override;
  Future_<int> sensorHeight() override;
  Future_<bool> reservedFlag() override;
  Future_<DeviceInterfaces::IntRange> exposureRange() override;
  Future_<int> exposure() override;
  // Not clamped: the sensor takes what its register holds.
  void setExposure(int value) override;
  Future_<DeviceInterfaces::IntRange> gainRange() override;
  Future_<int> gain() override;
  // Clamped to 1..64.
  void setGain(int value) override;
  Future_<bool> exposureAutoSupported() override;
  Future_<bool> exposureAuto() override;
  void setExposureAuto(bool enabled) override;
  Future_<bool> gainAutoSupported() override;
  Future_<bool> gainAuto() override;
  void setGainAuto(bool enabled) override;
  int sensorCount() override;
  Future_<int> sensorExposure(int sensor) override;
  Future_<int> sensorGain(int sensor) override;

  // A change still waits for its refresh.
  bool refreshPending() const { return lastSet_ != 0; }

 private:
  // A fresh tagged read program and the future of convert(value read).
  template <class T, class F>
  Future_<T> readRegister(const char* tag, const std::string& program, F convert);
  void runAutoWrite(const char* program, std::uint32_t value);
  void changed();
  void refresh();

  DeviceImpl* device_;  // owns this object
  std::vector<std::string> modes_;
  FutureHandle refreshTimer_;
  FutureHandle refreshWatch_;
  // nowMicros of the last change not yet refreshed; 0 when none.
  std::uint64_t lastSet_ = 0;
  // The automatic modes (exposure, gain) as last read. Shared with the read
  // programs' conversions, which may outlive this object.
  std::shared_ptr<std::array<bool, 2>> autoOn_ = std::make_shared<std::array<bool, 2>>();
  WriteCoalescer exposureWriter_;
  WriteCoalescer gainWriter_;
};
