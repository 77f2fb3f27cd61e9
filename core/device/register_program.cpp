/*
 * Parses a text of register commands into a RegisterProgram and fills in its placeholders. A
 * Parser walks the string by position and reads one command per letter: r reads, w writes, W does
 * a masked write and s takes a wide value. Commands are separated by ';', which may be left off
 * after the last one. The first error throws RegisterProgramError. A '?' in a value marks a
 * placeholder, which fillPlaceholder later sets by its order.
 */
#include "core/device/register_program.h"

#include <cstring>

namespace {

const char kDecimal[] = "0123456789";
const char kHex[] = "0123456789abcdef";
const char kBinary[] = "01";

class Parser {
 public:
  // s_ is a reference, so the text must outlive the Parser, as it does inside
  // parseRegisterProgram.
  explicit Parser(const std::string& text) : s_(text) {}

  RegisterProgram program() {
    RegisterProgram out;
    RegisterCommand cmd;
    while (!atEnd()) {
      // Each command starts from a default RegisterCommand, so the fields its kind does not use
      // keep their defaults.
      cmd = RegisterCommand();
      command(cmd);
      out.push_back(cmd);
    }
    return out;
  }

 private:
  bool atEnd() const { return pos_ >= s_.size(); }
  char peek() const { return s_[pos_]; }

  void skipWhitespace() {
    while (!atEnd()) {
      const char c = peek();
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++pos_;
    }
  }

  [[noreturn]] static void fail(const std::string& message) { throw RegisterProgramError(message); }

  void command(RegisterCommand& cmd) {
    skipWhitespace();
    if (atEnd()) fail("Syntax error, expected character: r w W s, got end of data");
    const char letter = peek();
    ++pos_;
    switch (letter) {
      case 'r':
        cmd.kind = RegisterCommand::Read;
        cmd.address = number32(cmd, false);
        break;
      case 'w':
        cmd.kind = RegisterCommand::Write;
        cmd.address = number32(cmd, false);
        expect('=', false);
        cmd.value = number32(cmd, true);
        break;
      case 'W':
        cmd.kind = RegisterCommand::MaskedWrite;
        cmd.address = number32(cmd, false);
        expect('(', false);
        cmd.mask = number32(cmd, false);
        expect(')', false);
        expect('=', false);
        cmd.value = number32(cmd, true);
        break;
      case 's':
        cmd.kind = RegisterCommand::Wide;
        cmd.wideValue = number(cmd, false);
        break;
      default:
        fail(std::string("Unknown command type: ") + letter);
    }
    expect(';', true);
  }

  void expect(char d, bool endAllowed) {
    skipWhitespace();
    if (atEnd()) {
      if (endAllowed) return;
      fail(std::string("Syntax error, expected delimeter: ") + d);
    }
    const char c = peek();
    if (c != d) fail(std::string("Syntax error, expected delimeter: ") + d + ", but got: " + c);
    ++pos_;
  }

  // Addresses, values and masks are registers' 32 bits: a larger number is
  // an error, never wrapped into another register or value.
  std::uint32_t number32(RegisterCommand& cmd, bool placeholderAllowed) {
    skipWhitespace();
    const std::size_t start = pos_;
    const std::uint64_t value = number(cmd, placeholderAllowed);
    // For example, 0x100000000 parses as 4294967296 in 64 bits and is refused here.
    if (value > 0xFFFFFFFFu) fail("Number out of range: " + s_.substr(start, pos_ - start) + " does not fit in 32 bits");
    return static_cast<std::uint32_t>(value);
  }

  // Prefixes are '0x' for hex and a leading 'b' for binary; anything else is decimal. Traced:
  // "0x1F" gives 31, "b101" gives 5 and "007" gives 7. A lone "0" counts as a digit by itself, and
  // uppercase hex digits are not accepted.
  std::uint64_t number(RegisterCommand& cmd, bool placeholderAllowed) {
    skipWhitespace();
    const std::size_t start = pos_;
    if (atEnd()) fail("Syntax error, expected number");
    if (placeholderAllowed && peek() == '?') {
      ++pos_;
      cmd.placeholder = true;
      return 0;
    }
    const char* digits = kDecimal;
    std::uint64_t base = 10;
    bool anyDigit = false;
    if (peek() == '0') {
      ++pos_;
      if (!atEnd() && peek() == 'x') {
        ++pos_;
        digits = kHex;
        base = 16;
      } else {
        anyDigit = true;
      }
    } else if (peek() == 'b') {
      ++pos_;
      digits = kBinary;
      base = 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    while (!atEnd()) {
      const char c = peek();
      // strchr would match the terminating NUL when c is 0, hence the check.
      const char* hit = c ? std::strchr(digits, c) : nullptr;
      if (!hit) break;
      const auto digit = static_cast<std::uint64_t>(hit - digits);
      // The overflow test comes before the multiply. value * base + digit fits only while value <=
      // (UINT64_MAX - digit) / base. Parsing still runs to the last digit, so the error quotes the
      // whole number.
      overflow = overflow || value > (UINT64_MAX - digit) / base;
      value = value * base + digit;
      anyDigit = true;
      ++pos_;
    }
    if (!anyDigit) fail(std::string("Syntax error, expected at least one digit: ") + digits);
    if (overflow) fail("Number out of range: " + s_.substr(start, pos_ - start) + " does not fit in 64 bits");
    return value;
  }

  const std::string& s_;
  std::size_t pos_ = 0;
};

}  // namespace

RegisterProgram parseRegisterProgram(const std::string& text) { return Parser(text).program(); }

// Placeholders are counted from 0 in program order, and the nth one gets the value. An n that is
// negative or past the last placeholder changes nothing.
void fillPlaceholder(RegisterProgram& commands, int n, std::uint32_t value) {
  int seen = 0;
  for (RegisterCommand& c : commands) {
    if (!c.placeholder) continue;
    if (seen == n) {
      c.value = value;
      return;
    }
    ++seen;
  }
}
