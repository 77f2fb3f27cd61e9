#pragma once
// The camera's stitched stream: the raw frames the device delivers (five
// sensor pictures as regions of one tall picture), stitched on a worker
// with the active calibration preset, handed on every 10 ms. Main thread
// only.

#include <memory>
#include <string>

#include "core/device/image_stream.h"
#include "core/device/pano_calib.h"
#include "core/pano/cpu_blending_filter.h"
#include "core/pano/stitch_layout.h"

class DeviceImpl;

class ImageStream_vexa5u3mt9v022 : public DeviceInterfaces::ImageStreamImpl {
 public:
  explicit ImageStream_vexa5u3mt9v022(DeviceImpl* device);

  // Follows the calibration and the process-wide blending switch
  // (panoBlendingSwitch).
  Future_<ImageFrame> stream() override;
  // The same with another blending switch.
  Future_<ImageFrame> stream(const Future_<bool>& blending);

  // Where each sensor's picture lands in the panorama stream() delivers
  // now (with the process-wide blending switch).
  StitchLayout currentLayout() const;

 private:
  DeviceImpl* device_;  // owns this object
};

// What the stitch of `device`'s stream follows: its calibration's active
// preset (when it has one), whether it is a colour camera, and `blending`.
// Main thread only.
CPUBlendingFilter::Inputs streamBlendingInputs(DeviceImpl* device, const Future_<bool>& blending);

// Colour cameras have serial numbers (the device name after the first ":")
// whose last character is an odd digit.
bool colourFromDeviceName(const std::string& deviceName);
