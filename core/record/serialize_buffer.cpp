/*
 * Writes append to one byte vector, and reads consume it forward from pos_. Each read first calls
 * need, so a short or corrupt frame throws SerializeBufferError instead of reading past the end.
 */
#include "core/record/serialize_buffer.h"

#include <cstring>

void SerializeBuffer::putLE(std::uint64_t v, int bytes) {
  // Byte i holds bits 8i to 8i+7, so 0x01020304 written as 4 bytes appends 04 03 02 01.
  for (int i = 0; i < bytes; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void SerializeBuffer::putBytes(const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), p, p + size);
}

void SerializeBuffer::putString(const std::string& s) {
  putU32(static_cast<std::uint32_t>(s.size()));
  putBytes(s.data(), s.size());
}

void SerializeBuffer::putUID(const UID& u) { putBytes(u.bytes().data(), 16); }

void SerializeBuffer::need(std::size_t size) const {
  // Comparing against the remaining count, rather than adding size to pos_, keeps a huge size from
  // a corrupt length from wrapping past the check.
  if (size > bytes_.size() - std::size_t(pos_)) throw SerializeBufferError();
}

std::uint64_t SerializeBuffer::getLE(int bytes) {
  need(std::size_t(bytes));
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= std::uint64_t(bytes_[std::size_t(pos_) + std::size_t(i)]) << (8 * i);
  pos_ += bytes;
  return v;
}

std::uint8_t SerializeBuffer::getU8() { return static_cast<std::uint8_t>(getLE(1)); }

std::uint32_t SerializeBuffer::getU32() { return static_cast<std::uint32_t>(getLE(4)); }

void SerializeBuffer::getBytes(void* out, std::size_t size) {
  need(size);
  // The copy is skipped for zero bytes, so an empty read never hands memcpy a possibly null
  // pointer.
  if (size) std::memcpy(out, bytes_.data() + pos_, size);
  pos_ += std::int32_t(size);
}

std::string SerializeBuffer::getString() {
  const std::uint32_t n = getU32();
  // The length prefix is checked before the string is built, so a corrupt length throws rather
  // than allocating.
  need(n);
  std::string s(reinterpret_cast<const char*>(bytes_.data()) + pos_, n);
  pos_ += std::int32_t(n);
  return s;
}

UID SerializeBuffer::getUID() {
  std::array<std::uint8_t, 16> b;
  getBytes(b.data(), 16);
  return UID::fromBytes(b);
}
