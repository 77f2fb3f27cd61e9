/*
 * Builds the factory contents of a simulated camera's EEPROM and flash, makes firmware images that
 * carry a version record, reads that version back as the boot loader would, and turns flash of the
 * earlier layout into a valid image of the same version.
 */
#include "core/usb/sim/sim_memories.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/usb/camera_protocol.h"
#include "core/usb/fx3_boot_image.h"
#include "core/usb/sim/sim_geometry.h"

using namespace camproto;

namespace {

constexpr char kImageMarker[] = "ARDXFWV1";
constexpr std::size_t kMarkerSize = 8;
// Header, one section header, the end record and the checksum.
constexpr std::size_t kImageOverhead = 4 + 8 + 8 + 4;
// Where the FX3's system RAM is free for code.
constexpr std::uint32_t kLoadAddress = 0x40003000;
constexpr std::size_t kFactoryImageSize = 96 * 1024;

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

std::string simManufacturingName(const std::string& serial) {
  // One character short of the field, so the zeroed field always ends with a zero byte.
  return ("Ardix " + serial).substr(0, kMfgNameSize - 1);
}

std::vector<std::uint8_t> simCalibrationRecord(const SimGeometry& geometry) {
  std::vector<std::uint8_t> record(kCalibSize, 0);
  putU32(&record[0], kCalibMagic);
  putU32(&record[4], 0);
  // Layout: magic at 0, active preset 0 at 4, presets of 32 bytes from 8 (overlap then offset per
  // seam); negative offsets are stored as two's complement, -8 as 0xFFFFFFF8.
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
  // Zeroing the field first pads a short name with zeros instead of the erased 0xFF.
  std::fill(bytes.begin() + kMfgNameOffset, bytes.begin() + kMfgNameOffset + kMfgNameSize, 0);
  std::copy(name.begin(), name.end(), bytes.begin() + kMfgNameOffset);
  std::vector<std::uint8_t> record = simCalibrationRecord(geometry);
  std::copy(record.begin(), record.end(), bytes.begin() + kCalibOffset);
}

std::vector<std::uint8_t> simFirmwareImage(SimFirmwareVersion version, std::size_t size) {
  // Rounds up to whole words with a floor of 64: 97 becomes 100 and 10 becomes 64; the section
  // data is what is left after the image overhead.
  const std::size_t total = std::max<std::size_t>((size + 3) / 4 * 4, 64);
  std::vector<std::uint8_t> data(total - kImageOverhead);
  // Filler that has bits both set and clear, so that programming over
  // unerased flash shows.
  std::uint32_t x = 0x12345678u ^ version.major * 977u ^ version.minor * 131u ^ version.patch;
  for (std::uint8_t& b : data) {
    x = x * 1664525u + 1013904223u;
    b = std::uint8_t(x >> 24);
  }
  // The version record overwrites the first 20 filler bytes; at least 40 bytes of data exist, so
  // it always fits.
  std::memcpy(&data[0], kImageMarker, kMarkerSize);
  putU32(&data[kMarkerSize], version.major);
  putU32(&data[kMarkerSize + 4], version.minor);
  putU32(&data[kMarkerSize + 8], version.patch);
  return buildFx3BootImage({{kLoadAddress, std::move(data)}}, kLoadAddress);
}

bool simBootFirmware(const std::uint8_t* flash, std::size_t size, SimFirmwareVersion& version) {
  const Fx3BootImageCheck image = checkFx3BootImage(flash, size, true);
  if (!image.ok) return false;
  // Reset only after the image verifies, so a failed boot leaves the caller's version untouched.
  version = {};
  for (const Fx3BootSection& section : image.sections) {
    const std::uint8_t* begin = flash + section.offset;
    const std::uint8_t* end = begin + section.bytes;
    const std::uint8_t* hit = std::search(begin, end, kImageMarker, kImageMarker + kMarkerSize);
    // A miss returns `end`, giving 0; a marker too close to the section's end to hold three
    // numbers is skipped as well.
    if (end - hit >= std::ptrdiff_t(kMarkerSize + 12)) {
      version = {getU32(hit + kMarkerSize), getU32(hit + kMarkerSize + 4), getU32(hit + kMarkerSize + 8)};
      break;
    }
  }
  return true;
}

bool simLegacyFlashImage(const std::uint8_t* flash, std::size_t size, std::vector<std::uint8_t>& image) {
  constexpr std::size_t kLegacyMarkerOffset = 16;
  // The final check rejects a flash that already verifies, so a migrated flash is not converted
  // again when SimFlash opens it on the next start.
  if (size < kLegacyMarkerOffset + kMarkerSize + 12 || flash[0] != 'C' || flash[1] != 'Y' ||
      std::memcmp(flash + kLegacyMarkerOffset, kImageMarker, kMarkerSize) != 0 ||
      checkFx3BootImage(flash, size, true).ok)
    return false;
  const std::uint8_t* record = flash + kLegacyMarkerOffset + kMarkerSize;
  image = simFirmwareImage({getU32(record), getU32(record + 4), getU32(record + 8)}, kFactoryImageSize);
  return true;
}

void simFreshFlash(std::vector<std::uint8_t>& bytes) {
  std::fill(bytes.begin(), bytes.end(), 0xFF);
  std::vector<std::uint8_t> image = simFirmwareImage(kSimFactoryFirmware, kFactoryImageSize);
  // The copy is cut to the flash size, so a flash smaller than the image holds only its start.
  std::copy(image.begin(), image.begin() + std::min(image.size(), bytes.size()), bytes.begin());
}
