// The register program text: grammar, numbers, placeholders and the exact
// error messages.
#include <gtest/gtest.h>

#include "core/device/register_program.h"

namespace {

// Builds a command with every field the parser fills, so an expected command compares equal to a
// parsed one; placeholder defaults to false because most rows carry literal values.
RegisterCommand cmd(std::int32_t kind, std::uint32_t address, std::uint32_t mask, std::uint32_t value,
                    bool placeholder = false) {
  RegisterCommand c;
  c.kind = kind;
  c.address = address;
  c.mask = mask;
  c.value = value;
  c.placeholder = placeholder;
  return c;
}
// Expected reads carry zero mask and value, which is what a parsed read command must hold to
// compare equal.
RegisterCommand rd(std::uint32_t a) { return cmd(RegisterCommand::Read, a, 0, 0); }
RegisterCommand wr(std::uint32_t a, std::uint32_t v, bool ph = false) { return cmd(RegisterCommand::Write, a, 0, v, ph); }
RegisterCommand mw(std::uint32_t a, std::uint32_t m, std::uint32_t v, bool ph = false) {
  return cmd(RegisterCommand::MaskedWrite, a, m, v, ph);
}
// Only kind and wideValue are set; address, mask and value keep the defaults RegisterCommand gives
// them, and a parsed "s" command must match those.
RegisterCommand wide(std::uint64_t n) {
  RegisterCommand c;
  c.kind = RegisterCommand::Wide;
  c.wideValue = n;
  return c;
}

// A row with an empty error expects parsing to succeed and equal expected; a row with an error
// ignores expected and needs the exception text to match exactly.
struct Case {
  const char* text;
  RegisterProgram expected;  // when error is empty
  std::string error;
};

// The rows show when this arises: a blank after the last semicolon in "r0x0b; " makes the parser
// look for another command and reach the end, whereas "r0x0b;" and "r0x0b" both parse.
const std::string kEndOfData = "Syntax error, expected character: r w W s, got end of data";
// The listed digits name the base: decimal here, lower-case hexadecimal after "0x" (so "r0xAF"
// fails), and "01" after "b".
const std::string kDecimalDigits = "Syntax error, expected at least one digit: 0123456789";
const std::string kHexDigits = "Syntax error, expected at least one digit: 0123456789abcdef";

TEST(RegisterProgramParse, Table) {
  const std::vector<Case> cases = {
      {"", {}, ""},
      {"r0x0b;", {rd(0x0b)}, ""},
      {"r0x0b", {rd(0x0b)}, ""},
      {"\tr\n0x0b \r\n", {rd(0x0b)}, ""},  // whitespace, last terminator left out
      {"w0xcc02=1;w0xcc01=0xb8;r0x0b", {wr(0xcc02, 1), wr(0xcc01, 0xb8), rd(0x0b)}, ""},
      {"w0xcc02=1;w0xcc01=0xb8;W0xd(0x30)=0x30", {wr(0xcc02, 1), wr(0xcc01, 0xb8), mw(0x0d, 0x30, 0x30)}, ""},
      {" W 0x35 ( 127 ) = ? ;", {mw(0x35, 127, 0, true)}, ""},
      {"w11=b1011", {wr(11, 11)}, ""},
      {"w010=7", {wr(10, 7)}, ""},  // a leading zero is not octal
      {"w0=0", {wr(0, 0)}, ""},
      {"s18446744073709551615", {wide(18446744073709551615ull)}, ""},
      {"W0xffffffff(4294967295)=b11111111111111111111111111111111", {mw(0xffffffffu, 0xffffffffu, 0xffffffffu)}, ""},
      // errors, one per message form
      {"r0x0b; ", {}, kEndOfData},
      {";;", {}, "Unknown command type: ;"},
      {"R1", {}, "Unknown command type: R"},
      {"r 0x0b ; w 11 = 0b", {}, "Syntax error, expected delimeter: ;, but got: b"},
      {"w1=1 0", {}, "Syntax error, expected delimeter: ;, but got: 0"},  // no blank inside a number
      {"W0x0d 0x30)=1", {}, "Syntax error, expected delimeter: (, but got: 0"},
      {"w0x0b", {}, "Syntax error, expected delimeter: ="},
      {"W0xd(0x30", {}, "Syntax error, expected delimeter: )"},
      {"w0x0b=", {}, "Syntax error, expected number"},
      {"r", {}, "Syntax error, expected number"},
      {"r0xAF", {}, kHexDigits},
      {"r0x", {}, kHexDigits},
      {"r?", {}, kDecimalDigits},
      {"s?", {}, kDecimalDigits},
      {"W?(1)=1", {}, kDecimalDigits},
      {"W1(?)=1", {}, kDecimalDigits},
      {"w1=x", {}, kDecimalDigits},
      {"rb", {}, "Syntax error, expected at least one digit: 01"},
      {"rb2", {}, "Syntax error, expected at least one digit: 01"},
      // numbers too large for their field are refused, never wrapped
      {"r8589934593", {}, "Number out of range: 8589934593 does not fit in 32 bits"},
      {"r 0x100000000", {}, "Number out of range: 0x100000000 does not fit in 32 bits"},
      {"w1=4294967296", {}, "Number out of range: 4294967296 does not fit in 32 bits"},
      {"W1(b111111111111111111111111111111111)=1", {},
       "Number out of range: b111111111111111111111111111111111 does not fit in 32 bits"},
      {"s18446744073709551616", {}, "Number out of range: 18446744073709551616 does not fit in 64 bits"},
      {"s0x10000000000000000", {}, "Number out of range: 0x10000000000000000 does not fit in 64 bits"},
  };
  // SCOPED_TRACE tags every failure with the row's program text, so a failing row can be found
  // among the many.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.error.empty()) {
      EXPECT_EQ(parseRegisterProgram(c.text), c.expected);
      continue;
    }
    // A parse that returns instead of throwing is recorded as a failure; an exception of a type
    // other than RegisterProgramError is not caught here and fails the test.
    try {
      parseRegisterProgram(c.text);
      ADD_FAILURE() << "parsed without error";
    } catch (const RegisterProgramError& e) {
      EXPECT_EQ(std::string(e.what()), c.error);
    }
  }
}

// Catching std::exception shows that RegisterProgramError derives from it, so code that handles
// standard exceptions still gets the message through what().
TEST(RegisterProgramParse, ErrorIsAStandardException) {
  try {
    parseRegisterProgram("q");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Unknown command type: q");
  }
}

// Placeholders are counted from zero among the "?" commands: index 1 is W3(4)=? at position 2. A
// filled command stays marked as a placeholder, and an unfilled one parses with value 0.
TEST(FillPlaceholder, FillsTheNthPlaceholderOnly) {
  RegisterProgram p = parseRegisterProgram("w1=?;r2;W3(4)=?;w5=6");
  fillPlaceholder(p, 1, 9);
  EXPECT_EQ(p, (RegisterProgram{wr(1, 0, true), rd(2), mw(3, 4, 9, true), wr(5, 6)}));
  fillPlaceholder(p, 0, 64);
  EXPECT_EQ(p[0], wr(1, 64, true));
  const RegisterProgram before = p;
  fillPlaceholder(p, 2, 77);  // only two placeholders
  EXPECT_EQ(p, before);
}

}  // namespace
