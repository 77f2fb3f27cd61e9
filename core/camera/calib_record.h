#pragma once
// The panorama calibration record as the camera keeps it in its EEPROM,
// right after the 16-byte manufacturing name: magic, active preset index,
// three presets of eight signed values (seam 0 x, seam 0 y, ... seam 3 y),
// CRC-32 of everything before it. All words little-endian.

#include <array>
#include <cstdint>
#include <vector>

class PanoCalibRecord {
 public:
  static constexpr int kOffset = 16;  // in the EEPROM
  static constexpr int kSize = 108;
  static constexpr std::uint32_t kMagic = 0x429EF836;
  static constexpr int kPresets = 3;
  static constexpr int kSeams = 4;
  static constexpr int kValuesPerPreset = 2 * kSeams;

  // All zero but the magic.
  PanoCalibRecord();

  // Whether `bytes` are a whole record with the magic (the CRC aside).
  static bool hasRecordShape(const std::vector<std::uint8_t>& bytes);
  // Takes a record of kSize bytes as it stands (no checks).
  void assign(const std::vector<std::uint8_t>& bytes);
  const std::uint8_t* data() const { return bytes_.data(); }

  // The raw index as stored; any value above 2 counts as 0.
  std::uint32_t storedActive() const { return word(4); }
  int active() const { return storedActive() < kPresets ? int(storedActive()) : 0; }
  void setActive(std::uint32_t index) { setWord(4, index); }

  // Preset 0..2, value 0..7 (2 x seam + component); callers check ranges.
  std::int32_t value(int preset, int index) const { return std::int32_t(word(valueOffset(preset, index))); }
  void setValue(int preset, int index, std::int32_t v) { setWord(valueOffset(preset, index), std::uint32_t(v)); }

  std::uint32_t storedCrc() const { return word(kSize - 4); }
  // CRC-32 (zlib's) of bytes 0..103.
  std::uint32_t computeCrc() const;
  bool crcValid() const { return storedCrc() == computeCrc(); }
  void updateCrc() { setWord(kSize - 4, computeCrc()); }

  // Intact (magic and CRC), with preset `active` the active one holding
  // `values` (kValuesPerPreset of them): what a save of them must leave.
  bool holds(int active, const std::vector<int>& values) const;

 private:
  static int valueOffset(int preset, int index) { return 8 + preset * 4 * kValuesPerPreset + 4 * index; }
  std::uint32_t word(int offset) const;
  void setWord(int offset, std::uint32_t v);

  std::array<std::uint8_t, kSize> bytes_{};
};
