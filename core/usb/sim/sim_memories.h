#pragma once
// Contents a simulated camera leaves the factory with: the EEPROM's
// manufacturing name and calibration record, and a firmware image in flash.
// Also the version record by which the simulated boot loader recognises a
// firmware image (tests build images with it).

#include <cstdint>
#include <string>
#include <vector>

struct SimGeometry;

struct SimFirmwareVersion {
  std::uint32_t major = 0, minor = 0, patch = 0;
};
inline bool operator==(const SimFirmwareVersion& a, const SimFirmwareVersion& b) {
  return a.major == b.major && a.minor == b.minor && a.patch == b.patch;
}

constexpr SimFirmwareVersion kSimFactoryFirmware{1, 2, 0};
constexpr std::size_t kSimFlashSize = 1 << 20;

// "Ardix " + serial, cut to 15 characters.
std::string simManufacturingName(const std::string& serial);
// 108-byte calibration record: all three presets hold the geometry's seams,
// preset 0 active, CRC-32 over bytes 0..103.
std::vector<std::uint8_t> simCalibrationRecord(const SimGeometry& geometry);
// A fresh 32 KB EEPROM: erased (0xFF) but for the name and the record.
void simFreshEeprom(std::vector<std::uint8_t>& bytes, const std::string& serial, const SimGeometry& geometry);

// A firmware image of `size` bytes (at least 64) carrying `version`: the
// marker "ARDXFWV1" followed by the three numbers (u32 LE) at offset 16, the
// rest filler.
std::vector<std::uint8_t> simFirmwareImage(SimFirmwareVersion version, std::size_t size);
// The version of the first image marker in `data`; false when none is found.
bool simFindFirmwareVersion(const std::uint8_t* data, std::size_t size, SimFirmwareVersion& version);
// A fresh flash: the factory image, the rest erased.
void simFreshFlash(std::vector<std::uint8_t>& bytes);
