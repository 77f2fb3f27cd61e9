#include "core/usb/sim/sim_memories.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_geometry.h"

using namespace camproto;

namespace {

constexpr char kImageMarker[] = "ARDXFWV1";
constexpr std::size_t kMarkerSize = 8;
constexpr std::size_t kMarkerOffset = 16;
constexpr std::size_t kFactoryImageSize = 96 * 1024;

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::string simManufacturingName(const std::string& serial) {
  return ("Ardix " + serial).substr(0, kMfgNameSize - 1);
}

std::vector<std::uint8_t> simCalibrationRecord(const SimGeometry& geometry) {
  std::vector<std::uint8_t> record(kCalibSize, 0);
  putU32(&record[0], kCalibMagic);
  putU32(&record[4], 0);
  for (int preset = 0; preset < kCalibPresets; ++preset) {
    std::uint8_t* p = &record[8 + 32 * preset];
    for (int s = 0; s < kCalibSeams; ++s) {
      putU32(p + 8 * s, std::uint32_t(geometry.overlap[s]));
      putU32(p + 8 * s + 4, std::uint32_t(geometry.offset[s]));
    }
  }
  putU32(&record[104], std::uint32_t(crc32(0L, record.data(), 104)));
  return record;
}

void simFreshEeprom(std::vector<std::uint8_t>& bytes, const std::string& serial, const SimGeometry& geometry) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
  std::string name = simManufacturingName(serial);
  std::fill(bytes.begin() + kMfgNameOffset, bytes.begin() + kMfgNameOffset + kMfgNameSize, 0);
  std::copy(name.begin(), name.end(), bytes.begin() + kMfgNameOffset);
  std::vector<std::uint8_t> record = simCalibrationRecord(geometry);
  std::copy(record.begin(), record.end(), bytes.begin() + kCalibOffset);
}

std::vector<std::uint8_t> simFirmwareImage(SimFirmwareVersion version, std::size_t size) {
  std::vector<std::uint8_t> image(std::max<std::size_t>(size, 64));
  // Filler that has bits both set and clear, so that programming over
  // unerased flash shows.
  std::uint32_t x = 0x12345678u ^ version.major * 977u ^ version.minor * 131u ^ version.patch;
  for (std::uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = std::uint8_t(x >> 24);
  }
  image[0] = 'C';
  image[1] = 'Y';
  std::memcpy(&image[kMarkerOffset], kImageMarker, kMarkerSize);
  putU32(&image[kMarkerOffset + 8], version.major);
  putU32(&image[kMarkerOffset + 12], version.minor);
  putU32(&image[kMarkerOffset + 16], version.patch);
  return image;
}

bool simFindFirmwareVersion(const std::uint8_t* data, std::size_t size, SimFirmwareVersion& version) {
  const std::uint8_t* end = data + size;
  const std::uint8_t* hit = std::search(data, end, kImageMarker, kImageMarker + kMarkerSize);
  if (hit == end || end - hit < std::ptrdiff_t(kMarkerSize + 12)) return false;
  version = {getU32(hit + 8), getU32(hit + 12), getU32(hit + 16)};
  return true;
}

void simFreshFlash(std::vector<std::uint8_t>& bytes) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
  std::vector<std::uint8_t> image = simFirmwareImage(kSimFactoryFirmware, kFactoryImageSize);
  std::copy(image.begin(), image.begin() + std::min(image.size(), bytes.size()), bytes.begin());
}
