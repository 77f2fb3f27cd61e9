#pragma once
// Register programs: short texts of register reads and writes, for example
// "w0xcc02=1;w0xcc01=0xb8;r0x0b", parsed into a vector of commands.
//
// Grammar (whitespace may precede every command letter, number and
// delimiter, never stand inside a number; ";" may be left out after the last
// command, and nothing may follow the last ";"):
//   r addr            read
//   w addr = value    write
//   W addr (mask) = value   masked write: change only the bits of mask
//   s number          64-bit number, no register action
// Numbers: "0x" + lower-case hex, "b" + binary, else decimal (a leading 0 is
// not octal). Addresses, values and masks must fit in 32 bits, "s" numbers
// in 64; a larger number is an error. A value may be the placeholder "?", filled in later.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct RegisterCommand {
  enum Kind : std::int32_t { Read = 0, Write = 1, MaskedWrite = 2, Wide = 3 };

  std::int32_t kind = Read;
  std::uint32_t address = 0;
  std::uint32_t mask = 0;           // MaskedWrite only
  std::uint32_t value = 0;          // Write, MaskedWrite; 0 for a placeholder
  std::uint64_t wideValue = 0;      // Wide only
  bool placeholder = false;         // the value was written as "?"

  bool operator==(const RegisterCommand& o) const {
    return kind == o.kind && address == o.address && mask == o.mask && value == o.value &&
           wideValue == o.wideValue && placeholder == o.placeholder;
  }
};

using RegisterProgram = std::vector<RegisterCommand>;

// (address, value) per read command, in program order.
using RegisterValues = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A malformed program; what() is the message of the first error met.
class RegisterProgramError : public std::exception {
 public:
  explicit RegisterProgramError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Pure; throws RegisterProgramError. An empty text is an empty program.
RegisterProgram parseRegisterProgram(const std::string& text);

// Sets the value of the n-th placeholder command (counting placeholders only,
// from 0); the placeholder flag stays set. Nothing changes when there are n
// or fewer placeholders.
void fillPlaceholder(RegisterProgram& commands, int n, std::uint32_t value);
