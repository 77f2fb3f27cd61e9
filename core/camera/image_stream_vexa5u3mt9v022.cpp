/*
 * Builds the camera's stitched stream. Raw frames from an image-events future on the device pass
 * through a blending stage. Its filter takes the device's colour flag and the blending switch,
 * plus each seam's overlap and offset when the device has a calibration interface. currentLayout
 * rebuilds the same inputs to place the sensor pictures.
 */
#include "core/camera/image_stream_vexa5u3mt9v022.h"

#include "core/async/value_future.h"
#include "core/camera/image_events_future.h"
#include "core/camera/pano_blending_switch.h"
#include "core/device/device.h"
#include "core/camera/vexa_camera.h"
#include "core/pano/blending_stage.h"

ImageStream_vexa5u3mt9v022::ImageStream_vexa5u3mt9v022(DeviceImpl* device) : device_(device) {}

Future_<ImageFrame> ImageStream_vexa5u3mt9v022::stream() { return stream(panoBlendingSwitch()); }

Future_<ImageFrame> ImageStream_vexa5u3mt9v022::stream(const Future_<bool>& blending) {
  auto raw = Future_<ImageFrame>::adopt(new ImageEventsFutureImpl(DeviceRef::share(device_)));
  return makeBlendingStage(std::move(raw), CPUBlendingFilter(streamBlendingInputs(device_, blending)));
}

CPUBlendingFilter::Inputs streamBlendingInputs(DeviceImpl* device, const Future_<bool>& blending) {
  CPUBlendingFilter::Inputs inputs;
  inputs.colour = makeValueFuture(colourFromDeviceName(device->name()));
  inputs.blending = blending;
  // Without a calibration interface the overlap and offset futures stay as Inputs leaves them;
  // component 0 of a seam feeds its overlap and component 1 its offset.
  if (auto calib = getInterface<DeviceInterfaces::PanoCalibImpl>(device)) {
    for (int s = 0; s < BlendSettings::kSeams; ++s) {
      inputs.overlap[s] = calib->value(s, 0);
      inputs.offset[s] = calib->value(s, 1);
    }
  }
  return inputs;
}

StitchLayout ImageStream_vexa5u3mt9v022::currentLayout() const {
  // The sensor pictures as the camera's frames carry them; only their sizes
  // and order matter to the placement.
  constexpr int kSensors = BlendSettings::kSeams + 1;
  ImageRegions regions;
  for (int k = 0; k < kSensors; ++k)
    regions.push_back(ImageRegion{0, vexa::kSensorHeight * k, vexa::kSensorWidth, vexa::kSensorHeight});
  StitchLayout layout;
  if (computeStitchLayout(regions, vexa::kSensorWidth, vexa::kSensorHeight * kSensors, 1,
                          currentBlendSettings(streamBlendingInputs(device_, panoBlendingSwitch())), layout) != StitchLayoutStatus::Ok)
    layout = StitchLayout();
  return layout;
}

bool colourFromDeviceName(const std::string& deviceName) {
  const std::string serial = deviceSerial(deviceName);
  if (serial.empty()) return false;
  const char last = serial.back();
  // A non-digit last character counts as 0, so a serial ending in '7' is colour and one ending in
  // 'A' is not.
  const int digit = last >= '0' && last <= '9' ? last - '0' : 0;
  return (digit & 1) != 0;
}
