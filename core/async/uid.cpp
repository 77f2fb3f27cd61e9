/*
 * Makes UIDs from MD5 digests of random or given bytes, and converts them to and from 32 hex
 * digits written low nibble first.
 */
#include "core/async/uid.h"

#include <QCryptographicHash>
#include <QUuid>
#include <cstring>
#include <ostream>

namespace {

const char kDigits[] = "0123456789abcdef";

UID md5(const char* data, int size) {
  const QByteArray d = QCryptographicHash::hash(QByteArray::fromRawData(data, size), QCryptographicHash::Md5);
  std::array<std::uint8_t, 16> b;
  std::memcpy(b.data(), d.constData(), 16);
  return UID::fromBytes(b);
}

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Only lower-case digits count; anything else, upper-case included, ends parse.
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

UID UID::create() {
  const QByteArray raw = QUuid::createUuid().toRfc4122();
  return md5(raw.constData(), raw.size());
}

UID UID::fromText(const std::string& text) { return md5(text.data(), static_cast<int>(text.size())); }

UID UID::parse(const std::string& text) {
  std::array<std::uint8_t, 16> b{};
  for (std::size_t i = 0; i + 1 < text.size() && i / 2 < 16; i += 2) {
    const int lo = digitValue(text[i]);
    const int hi = digitValue(text[i + 1]);
    if (lo < 0 || hi < 0) break;
    // Each byte takes the first digit as its low nibble: "a3" gives 10 | 3 << 4 = 0x3A, which
    // toString writes back as "a3".
    b[i / 2] = static_cast<std::uint8_t>(lo | hi << 4);
  }
  return fromBytes(b);
}

std::string UID::toString() const {
  std::string s(32, '0');
  for (int i = 0; i < 16; ++i) {
    s[2 * i] = kDigits[bytes_[i] & 0x0F];
    s[2 * i + 1] = kDigits[bytes_[i] >> 4];
  }
  return s;
}

std::ostream& operator<<(std::ostream& os, const UID& u) {
  // Words print in hex without leading zeros, and the stream is set back to decimal afterwards.
  os << '[' << std::hex << u.word(0) << ',' << u.word(1) << ',' << u.word(2) << ',' << u.word(3) << ']'
     << std::dec;
  return os;
}
