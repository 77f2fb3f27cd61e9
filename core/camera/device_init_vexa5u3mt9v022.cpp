/*
 * Starts the sensor set-up program on init. Readiness waits for every set-up program and then,
 * when the device offers a panorama calibration, for that to have been read.
 */
#include "core/camera/device_init_vexa5u3mt9v022.h"

#include <algorithm>

#include "core/async/milestones.h"
#include "core/camera/vexa_camera.h"
#include "core/device/device.h"

DeviceInit_vexa5u3mt9v022::DeviceInit_vexa5u3mt9v022(DeviceImpl* device)
    : device_(device), calib_(getInterface<DeviceInterfaces::PanoCalibImpl>(device)) {}

void DeviceInit_vexa5u3mt9v022::init() {
  programs_.push_back(device_->runRegisterProgram(parseRegisterProgram(vexa::kSetUpProgram)));
}

bool DeviceInit_vexa5u3mt9v022::ready() {
  if (!programs_.empty()) {
    if (!std::all_of(programs_.begin(), programs_.end(), [](const FutureHandle& p) { return p.isReady(); }))
      return false;
    // Emptied once all have completed, so the milestone is marked only once.
    programs_.clear();
    markMilestone("camera set up");
  }
  return !calib_ || calib_->ready();
}
