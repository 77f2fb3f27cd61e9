#pragma once
// 16-byte identifier of takes, tracks, streams and devices.

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

class UID {
 public:
  // All bytes 0xFF.
  UID() { bytes_.fill(0xFF); }
  static UID fromBytes(const std::array<std::uint8_t, 16>& b) {
    UID u;
    u.bytes_ = b;
    return u;
  }
  // MD5 of 16 fresh random bytes.
  static UID create();
  // MD5 of the text's bytes: the same text always gives the same UID.
  static UID fromText(const std::string& text);
  // Parses the 32-digit form; stops quietly at the first bad character, a
  // lone last digit or after 16 bytes. Unread bytes are 0.
  static UID parse(const std::string& text);

  // 32 lower-case digits, per byte the low nibble's digit first.
  std::string toString() const;

  // Little-endian word i (bytes 4i..4i+3).
  std::uint32_t word(int i) const {
    return std::uint32_t(bytes_[4 * i]) | std::uint32_t(bytes_[4 * i + 1]) << 8 |
           std::uint32_t(bytes_[4 * i + 2]) << 16 | std::uint32_t(bytes_[4 * i + 3]) << 24;
  }
  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

  bool operator==(const UID& o) const { return bytes_ == o.bytes_; }
  bool operator!=(const UID& o) const { return !(*this == o); }
  // Word-wise, not byte-wise.
  bool operator<(const UID& o) const {
    for (int i = 0; i < 4; ++i)
      if (word(i) != o.word(i)) return word(i) < o.word(i);
    return false;
  }

 private:
  std::array<std::uint8_t, 16> bytes_;
};

// Diagnostic form "[w0,w1,w2,w3]" in hexadecimal.
std::ostream& operator<<(std::ostream& os, const UID& u);
