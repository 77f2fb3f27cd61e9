#pragma once
// Sensor set-up when the camera opens: both read-out flip bits of every
// sensor (they sit upside down on the board). The camera is ready once the
// set-up has completed and its calibration has been read. Main thread only.

#include <memory>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_init.h"
#include "core/device/pano_calib.h"
#include "core/device/register_program.h"

class DeviceImpl;

class DeviceInit_vexa5u3mt9v022 : public DeviceInterfaces::DeviceInitImpl {
 public:
  explicit DeviceInit_vexa5u3mt9v022(DeviceImpl* device);

  void init() override;
  bool ready() override;

 private:
  DeviceImpl* device_;  // owns this object
  // Set-up programs until all have completed; they hold the device.
  std::vector<Future_<RegisterValues>> programs_;
  std::shared_ptr<DeviceInterfaces::PanoCalibImpl> calib_;
};
