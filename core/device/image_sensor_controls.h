#pragma once
// Exposure, gain and their automatic modes of a camera's image sensors.
// Getters return futures of what the sensor reports; setters write at once
// or coalesced, and the getters follow after the device's refresh. Main
// thread only.

#include <string>
#include <utility>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

using IntRange = std::pair<int, int>;

class ImageSensorControlsImpl : public DeviceInterfaceImpl {
 public:
  virtual Future_<std::vector<std::string>> videoModes() = 0;
  virtual Future_<std::string> videoMode() = 0;
  virtual void setVideoMode(const std::string& mode) = 0;
  virtual Future_<int> sensorWidth() = 0;
  virtual Future_<int> sensorHeight() = 0;
  // Offered for completeness; nothing reads it.
  virtual Future_<bool> reservedFlag() = 0;
  virtual Future_<IntRange> exposureRange() = 0;
  virtual Future_<int> exposure() = 0;
  virtual void setExposure(int value) = 0;
  virtual Future_<IntRange> gainRange() = 0;
  virtual Future_<int> gain() = 0;
  virtual void setGain(int value) = 0;
  virtual Future_<bool> exposureAutoSupported() = 0;
  virtual Future_<bool> exposureAuto() = 0;
  virtual void setExposureAuto(bool enabled) = 0;
  virtual Future_<bool> gainAutoSupported() = 0;
  virtual Future_<bool> gainAuto() = 0;
  virtual void setGainAuto(bool enabled) = 0;
  // How many sensors report their own values, and what sensor `sensor` (0
  // first) reports: with the automatic modes on, each sensor chooses its own.
  virtual int sensorCount() = 0;
  virtual Future_<int> sensorExposure(int sensor) = 0;
  virtual Future_<int> sensorGain(int sensor) = 0;
};

}  // namespace DeviceInterfaces
