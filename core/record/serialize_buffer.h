#pragma once
// The byte form of recorded frames: a growable byte array with a read
// position. Numbers are little-endian at their natural width, unpadded.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "core/async/uid.h"

// A read ran past the end of the bytes, or the bytes describe something
// impossible; the frame being read is abandoned.
class SerializeBufferError : public std::exception {
 public:
  const char* what() const noexcept override { return "serialize buffer: short or malformed frame"; }
};

class SerializeBuffer {
 public:
  SerializeBuffer() = default;
  // For reading bytes that came from a file.
  SerializeBuffer(const std::uint8_t* data, std::size_t size) : bytes_(data, data + size) {}

  void clear() {
    bytes_.clear();
    pos_ = 0;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  std::int32_t readPosition() const { return pos_; }

  void putU8(std::uint8_t v) { bytes_.push_back(v); }
  void putU32(std::uint32_t v) { putLE(v, 4); }
  void putI32(std::int32_t v) { putLE(static_cast<std::uint32_t>(v), 4); }
  void putI64(std::int64_t v) { putLE(static_cast<std::uint64_t>(v), 8); }
  void putBytes(const void* data, std::size_t size);
  // Length (unsigned 32-bit) then the bytes, no terminator.
  void putString(const std::string& s);
  void putUID(const UID& u);

  // Each throws SerializeBufferError when too few bytes remain.
  std::uint8_t getU8();
  std::uint32_t getU32();
  std::int32_t getI32() { return static_cast<std::int32_t>(getU32()); }
  std::int64_t getI64() { return static_cast<std::int64_t>(getLE(8)); }
  void getBytes(void* out, std::size_t size);
  std::string getString();
  UID getUID();

 private:
  void putLE(std::uint64_t v, int bytes);
  std::uint64_t getLE(int bytes);
  // Throws unless `size` more bytes can be read.
  void need(std::size_t size) const;

  std::vector<std::uint8_t> bytes_;
  std::int32_t pos_ = 0;
};
