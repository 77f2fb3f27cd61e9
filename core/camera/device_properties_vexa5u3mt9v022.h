#pragma once
// The camera's sensor controls as eleven named properties for the UI:
// "exposure", "exposure_min", "exposure_max", "exposure_auto_supported",
// "exposure_auto", "gain", "gain_min", "gain_max", "gain_auto_supported",
// "gain_auto" and "pano_blending_enabled", then what each sensor reports
// alone, read-only: "sensor1_exposure", "sensor1_gain", ... up to sensor 5.
// Main thread only.

#include <memory>
#include <string>

#include "core/device/device_properties.h"
#include "core/device/image_sensor_controls.h"

class DeviceImpl;

class DeviceProperties_vexa5u3mt9v022 : public DeviceInterfaces::DevicePropertiesImpl {
 public:
  explicit DeviceProperties_vexa5u3mt9v022(DeviceImpl* device);

  // A set whose property futures follow the sensors for as long as the
  // returned future is held; setting a writable one writes the camera.
  // Each call builds its own set: the set holds the device (through its
  // read programs), and a set kept here would keep the device alive
  // forever.
  Future_<DeviceInterfaces::DevicePropertySet> properties() override;

 private:
  std::string deviceName_;
  std::shared_ptr<DeviceInterfaces::ImageSensorControlsImpl> controls_;
};
