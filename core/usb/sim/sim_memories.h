#pragma once
// Contents a simulated camera leaves the factory with: the EEPROM's
// manufacturing name and calibration record, and a firmware image in flash.
// Also the firmware images the simulated boot loader boots (tests build
// images with it).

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

// "Ardix " + serial, cut to 15 characters.
std::string simManufacturingName(const std::string& serial);
// 108-byte calibration record: all three presets hold the geometry's seams,
// preset 0 active, CRC-32 over bytes 0..103.
std::vector<std::uint8_t> simCalibrationRecord(const SimGeometry& geometry);
// A fresh 32 KB EEPROM: erased (0xFF) but for the name and the record.
void simFreshEeprom(std::vector<std::uint8_t>& bytes, const std::string& serial, const SimGeometry& geometry);

// A firmware image of `size` bytes (rounded up to whole words, at least 64)
// carrying `version`: a valid FX3 boot image of one section whose data
// starts with the version record, the marker "ARDXFWV1" followed by the
// three numbers (u32 LE); the rest of the section is filler.
std::vector<std::uint8_t> simFirmwareImage(SimFirmwareVersion version, std::size_t size);
// The simulated boot loader: true when the flash starts with an FX3 boot
// image that verifies (what follows it is ignored), with `version` from the
// first version record inside its sections (0.0.0 when none carries one).
// False for a flash the camera cannot boot.
bool simBootFirmware(const std::uint8_t* flash, std::size_t size, SimFirmwareVersion& version);
// Flash files of earlier versions of the simulation hold images that are no
// FX3 boot images: "CY" and the version record at offset 16. For such a
// flash, true with the image to replace it by (the same version, as a
// valid image); false for any other flash.
bool simLegacyFlashImage(const std::uint8_t* flash, std::size_t size, std::vector<std::uint8_t>& image);
// A fresh flash: the factory image, the rest erased.
void simFreshFlash(std::vector<std::uint8_t>& bytes);
