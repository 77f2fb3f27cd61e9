/*
 * Reads and writes the FX3 boot image layout described in the header. checkFx3BootImage walks the
 * four-byte header, then each section header and its data while summing the data words, and stops
 * at the zero-length section, whose address becomes the entry. It then compares the stored
 * checksum and, when trailingAllowed is false, requires the image to end right there.
 * buildFx3BootImage writes the same layout with the same word sum, so its output passes the check
 * with trailingAllowed false. Both functions share the little-endian helpers loadU32 and
 * appendU32.
 */
#include "core/usb/fx3_boot_image.h"

#include <cstdio>

namespace {

constexpr std::uint8_t kExecutableBit = 0x01;  // set in bImageCTL: data, not code
constexpr std::uint8_t kFirmwareWithChecksum = 0xB0;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kSectionHeaderBytes = 8;
constexpr std::size_t kChecksumBytes = 4;

// Little-endian: the bytes 01 02 03 04 give 0x04030201. The caller must have four readable bytes
// at p.
std::uint32_t loadU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void appendU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Zero-padded upper-case hex: hex(0xB0, 2) gives "0xB0" and hex(5, 8) gives "0x00000005".
std::string hex(std::uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, unsigned(v));
  return text;
}

Fx3BootImageCheck refuse(std::string problem) {
  Fx3BootImageCheck check;
  check.problem = std::move(problem);
  return check;
}

std::string truncated(std::size_t size, std::size_t needed, const std::string& what) {
  return "truncated at byte " + std::to_string(size) + " (" + what + " needs " + std::to_string(needed) + " bytes)";
}

}  // namespace

Fx3BootImageCheck checkFx3BootImage(const std::uint8_t* data, std::size_t size, bool trailingAllowed) {
  if (size == 0) return refuse("not an FX3 boot image (the file is empty)");
  // The signature is checked before the length, so a short unrelated file is named as not an
  // image. A lone "C" passes here and is then reported as truncated, while "CX" is refused here.
  if (data[0] != 'C' || (size > 1 && data[1] != 'Y')) return refuse("not an FX3 boot image (no \"CY\" signature)");
  if (size < kHeaderBytes) return refuse(truncated(size, kHeaderBytes, "the header"));
  if (data[2] & kExecutableBit)
    return refuse("not an FX3 boot image (bImageCTL " + hex(data[2], 2) + " marks data, not executable code)");
  if (data[3] != kFirmwareWithChecksum)
    return refuse("not an FX3 boot image (image type " + hex(data[3], 2) + ", expected " +
                  hex(kFirmwareWithChecksum, 2) + ")");

  Fx3BootImageCheck check;
  std::uint32_t sum = 0;
  std::size_t at = kHeaderBytes;
  // At every step, at never exceeds size, so size - at cannot underflow. The number only names the
  // section in messages.
  for (std::size_t number = 1;; ++number) {
    const std::string name = "section " + std::to_string(number);
    if (size - at < kSectionHeaderBytes) return refuse(truncated(size, at + kSectionHeaderBytes, name + "'s header"));
    const std::uint64_t words = loadU32(data + at);
    const std::uint32_t address = loadU32(data + at + 4);
    at += kSectionHeaderBytes;
    if (words == 0) {
      check.entry = address;
      break;
    }
    // 64-bit arithmetic: a length near 2^32 words must not wrap.
    const std::uint64_t bytes = words * 4;
    // The length is compared against the bytes that are left before at advances, so at stays
    // within the data.
    if (bytes > size - at) return refuse(truncated(size, std::size_t(at + bytes), name));
    // The uint32 sum wraps, which gives the sum modulo 2^32 that the stored checksum holds.
    for (std::size_t i = 0; i < bytes; i += 4) sum += loadU32(data + at + i);
    check.sections.push_back({address, at, std::size_t(bytes)});
    at += std::size_t(bytes);
  }
  if (size - at < kChecksumBytes) return refuse(truncated(size, at + kChecksumBytes, "the checksum"));
  const std::uint32_t stored = loadU32(data + at);
  if (stored != sum)
    return refuse("checksum mismatch (the image says " + hex(stored, 8) + ", its sections sum to " + hex(sum, 8) + ")");
  at += kChecksumBytes;
  // Example: one section of one word, then the terminator and the checksum, take 4 + 8 + 4 + 8 + 4
  // = 28 bytes. So end is 28, and a 30-byte input is refused unless trailingAllowed is true.
  if (!trailingAllowed && at != size)
    return refuse("unexpected data after the checksum at byte " + std::to_string(at) + " (" +
                  std::to_string(size - at) + " bytes)");
  check.ok = true;
  check.end = at;
  return check;
}

std::vector<std::uint8_t> buildFx3BootImage(const std::vector<Fx3BootSectionData>& sections, std::uint32_t entry) {
  // bImageCTL 0 has bit 0 clear, which marks executable code.
  std::vector<std::uint8_t> out{'C', 'Y', 0x00, kFirmwareWithChecksum};
  std::uint32_t sum = 0;
  for (const Fx3BootSectionData& section : sections) {
    std::vector<std::uint8_t> data = section.data;
    // Rounds up to whole words: 5 bytes become 8 with three zero bytes, and those zeros are summed
    // too.
    data.resize((data.size() + 3) / 4 * 4, 0);
    if (data.empty()) continue;  // a length of 0 would end the list
    appendU32(out, std::uint32_t(data.size() / 4));
    appendU32(out, section.address);
    for (std::size_t i = 0; i < data.size(); i += 4) sum += loadU32(&data[i]);
    out.insert(out.end(), data.begin(), data.end());
  }
  // The zero-length terminator carries the entry point. The checksum of all the section words
  // follows it.
  appendU32(out, 0);
  appendU32(out, entry);
  appendU32(out, sum);
  return out;
}
