// The camera's EEPROM is outside input: a camera from the field may hold
// anything there. The input is the EEPROM from offset 0: the manufacturing
// name field, then the panorama calibration record. The name is read as the
// camera model reads it; a record of the right shape is taken as the camera
// model takes it (a hostile EEPROM can carry a matching CRC, so the CRC is
// not required here), and its active preset drives the stitch: the layout
// for the camera's own geometry, and a whole stitch of a small picture with
// five regions, grey and colour.

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/camera/calib_record.h"
#include "core/camera/mfg_info_vexa5u3mt9v022.h"
#include "core/pano/cpu_blending_filter.h"
#include "core/pano/stitch_layout.h"
#include "core/usb/camera_protocol.h"

namespace {

ImageRegions sensorRegions(std::int32_t width, std::int32_t height) {
  ImageRegions regions;
  for (int k = 0; k < camproto::kSensorCount; ++k)
    regions.push_back(ImageRegion{0, height * camproto::kSensorSlot[k], width, height});
  return regions;
}

void checkLayout(const StitchLayout& l) {
  if (l.left < 0 || l.right > l.width || l.left >= l.right || l.top < 0 || l.bottom > l.height ||
      l.top >= l.bottom)
    std::abort();
}

void stitchSmall(const BlendSettings& settings) {
  constexpr std::int32_t kW = 24, kH = 16;
  Image picture = Image::create(GRAY8, kW, kH * camproto::kSensorCount, kW);
  for (std::int32_t y = 0; y < picture.height(); ++y)
    for (std::int32_t x = 0; x < kW; ++x) picture.plane(0)[y * kW + x] = std::uint8_t(x * 7 + y * 3);
  picture.setRegions(sensorRegions(kW, kH));
  ImageFrame in;
  in.image = picture;
  ImageFrame out;
  CPUBlendingFilter filter(settings);
  if (filter.process(in, out)) {
    Image pano = out.image;
    if (pano.width() <= 0 || pano.height() <= 0 || pano.height() > kH ||
        pano.width() > kW * camproto::kSensorCount)
      std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> eeprom(data, data + size);
  const std::vector<std::uint8_t> field(
      eeprom.begin(), eeprom.begin() + long(std::min<std::size_t>(size, MfgInfo_vexa5u3mt9v022::kReadLength)));
  const std::string name = MfgInfo_vexa5u3mt9v022::nameFromBytes(field);
  if (name.size() >= std::size_t(MfgInfo_vexa5u3mt9v022::kReadLength)) std::abort();

  if (size < std::size_t(PanoCalibRecord::kOffset)) return 0;
  const std::vector<std::uint8_t> bytes(
      eeprom.begin() + PanoCalibRecord::kOffset,
      eeprom.begin() + long(std::min<std::size_t>(size, PanoCalibRecord::kOffset + PanoCalibRecord::kSize)));
  if (!PanoCalibRecord::hasRecordShape(bytes)) return 0;
  PanoCalibRecord record;
  record.assign(bytes);
  record.crcValid();
  const int preset = record.active();
  if (preset < 0 || preset >= PanoCalibRecord::kPresets) std::abort();

  BlendSettings settings;
  for (int s = 0; s < BlendSettings::kSeams; ++s) {
    settings.overlap[s] = record.value(preset, 2 * s);
    settings.offset[s] = record.value(preset, 2 * s + 1);
  }
  for (const bool colour : {false, true}) {
    settings.colour = colour;
    StitchLayout layout;
    if (computeStitchLayout(sensorRegions(camproto::kSensorWidth, camproto::kSensorHeight), camproto::kSensorWidth,
                            camproto::kSensorHeight * camproto::kSensorCount, 1, settings,
                            layout) == StitchLayoutStatus::Ok)
      checkLayout(layout);
    stitchSmall(settings);
  }
  return 0;
}
