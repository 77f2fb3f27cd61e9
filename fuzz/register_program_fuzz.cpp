// Register programs come from the command line and from settings: any text
// either parses or raises RegisterProgramError, and a parsed program keeps
// its shape when its placeholders are filled.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/device/register_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RegisterProgram program;
  try {
    program = parseRegisterProgram(text);
  } catch (const RegisterProgramError&) {
    return 0;
  }
  // Every command takes at least one character of text.
  if (program.size() > size) std::abort();
  int placeholders = 0;
  for (const RegisterCommand& c : program) {
    if (c.kind < RegisterCommand::Read || c.kind > RegisterCommand::Wide) std::abort();
    if (c.placeholder) ++placeholders;
  }
  const RegisterProgram before = program;
  for (int n = 0; n <= placeholders; ++n) fillPlaceholder(program, n, 0xA5A5A5A5u);
  if (program.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < program.size(); ++i)
    if (program[i].placeholder != before[i].placeholder || program[i].address != before[i].address) std::abort();
  return 0;
}
