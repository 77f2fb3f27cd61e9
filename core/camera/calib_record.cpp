/*
 * Reads and writes the calibration record as a fixed byte array. Words are packed and unpacked
 * little-endian by hand. A record counts as intact when its first word is the magic and its last
 * word equals zlib's CRC-32 over every byte before it. holds() checks an intact record against one
 * preset's expected values.
 */
#include "core/camera/calib_record.h"

#include <zlib.h>

#include <algorithm>

PanoCalibRecord::PanoCalibRecord() { setWord(0, kMagic); }

bool PanoCalibRecord::hasRecordShape(const std::vector<std::uint8_t>& bytes) {
  // A buffer of any other length is rejected before the magic is looked at.
  if (bytes.size() != std::size_t(kSize)) return false;
  PanoCalibRecord r;
  r.assign(bytes);
  return r.word(0) == kMagic;
}

void PanoCalibRecord::assign(const std::vector<std::uint8_t>& bytes) {
  // Copies at most kSize bytes, so a shorter buffer leaves the rest of the record as it was.
  std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kSize), bytes_.begin());
}

bool PanoCalibRecord::holds(int active, const std::vector<int>& values) const {
  // Both the clamped index and the raw stored word must equal `active`. A stored index of 7 reads
  // as active 0 but still fails here.
  if (word(0) != kMagic || !crcValid() || this->active() != active || storedActive() != std::uint32_t(active) ||
      values.size() != std::size_t(kValuesPerPreset))
    return false;
  for (int i = 0; i < kValuesPerPreset; ++i)
    if (value(active, i) != values[std::size_t(i)]) return false;
  return true;
}

std::uint32_t PanoCalibRecord::computeCrc() const {
  // The last four bytes hold the CRC itself, so they are left out of the sum.
  return std::uint32_t(crc32(0L, bytes_.data(), kSize - 4));
}

std::uint32_t PanoCalibRecord::word(int offset) const {
  return std::uint32_t(bytes_[offset]) | std::uint32_t(bytes_[offset + 1]) << 8 |
         std::uint32_t(bytes_[offset + 2]) << 16 | std::uint32_t(bytes_[offset + 3]) << 24;
}

void PanoCalibRecord::setWord(int offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_[offset + i] = std::uint8_t(v >> (8 * i));
}
