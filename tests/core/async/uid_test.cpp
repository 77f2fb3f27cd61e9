/*
 * Fixes UID's byte-level behaviour. The 32-digit lowercase text form writes each byte's low digit
 * first, and parse reads it back. Parse stops without error at the first pair it cannot read.
 * fromText hashes with MD5, and create gives distinct values. Ordering compares little-endian
 * 32-bit words, and the stream form prints the words in hex, then puts the stream back to decimal.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/async/uid.h"

namespace {

// Bytes past the list stay zero, so fromList({0xAB}) is 0xAB followed by fifteen zero bytes.
UID fromList(std::initializer_list<int> l) {
  std::array<std::uint8_t, 16> b{};
  int i = 0;
  for (int v : l) b[i++] = static_cast<std::uint8_t>(v);
  return UID::fromBytes(b);
}

const UID kZero = UID::fromBytes({});

TEST(UID, TextFormWritesLowNibbleFirst) {
  const UID u = fromList({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  // 0x01 is written "10" and 0xAB "ba": each byte gives its low digit, then its high digit.
  EXPECT_EQ(u.toString(), "1032547698badcfe0011223344556677");
  EXPECT_EQ(UID::parse(u.toString()), u);
  // A default-constructed UID prints as 32 'f' digits, so every byte of it is 0xFF.
  EXPECT_EQ(UID().toString(), std::string(32, 'f'));
}

TEST(UID, ParsingStopsQuietly) {
  struct Case { const char* text; UID expected; };
  // Trace of "bac": the pair "ba" gives 0xAB, the lone "c" is dropped and the other bytes stay
  // zero. Text longer than 32 digits is cut after 16 bytes.
  const Case cases[] = {
      {"", kZero},
      {"ZZ", kZero},
      {"AB", kZero},               // upper case is not accepted
      {"ba", fromList({0xAB})},
      {"bac", fromList({0xAB})},   // a lone last digit is ignored
      {"ba0x11", fromList({0xAB})},
      {"1032547698badcfe00112233445566778899",
       fromList({0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77})},
  };
  for (const Case& c : cases) EXPECT_EQ(UID::parse(c.text), c.expected) << c.text;
}

TEST(UID, FromTextIsMd5AndNewOnesDiffer) {
  // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72
  std::array<std::uint8_t, 16> md5abc = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                         0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(UID::fromText("abc"), UID::fromBytes(md5abc));
  EXPECT_EQ(UID::fromText("abc"), UID::fromText("abc"));
  EXPECT_NE(UID::create(), UID::create());
}

TEST(UID, OrderingIsByLittleEndianWords) {
  // Differ in bytes 0 and 3: byte 3 is the high byte of word 0 and decides.
  const UID a = fromList({0xFF, 0, 0, 0x01});
  const UID b = fromList({0x00, 0, 0, 0x02});
  // Word 0 of a is 0x010000FF and of b is 0x02000000, so a < b even though a's byte 0 is larger.
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
}

TEST(UID, DiagnosticFormLeavesStreamDecimal) {
  std::ostringstream os;
  os << fromList({0x0F, 0, 0, 0, 0x10}) << 255;
  // 0x0F prints as "f" and 0x10 as "10"; the trailing 255 printing in decimal shows the operator
  // restored the stream's base.
  EXPECT_EQ(os.str(), "[f,10,0,0]255");
}

}  // namespace
