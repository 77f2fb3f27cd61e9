// lumaro-cli regs PATH PROGRAM: runs a register program on the camera and
// prints every value read as 0xADDR=0xVALUE, then "reads=N writes=M". A
// failed transaction is an error (exit status 1) and prints no values; a
// number too large for 32 bits is malformed input (2).

#include <iostream>

#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "core/async/tick_loop.h"
#include "core/device/device.h"
#include "core/device/register_program.h"
#include "core/device/register_program_future.h"

namespace {

constexpr int kProgramTimeoutMs = 10000;

int runRegs(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError("regs", "expects a device path and a register program");
  RegisterProgram program;
  try {
    program = parseRegisterProgram(args[1]);
  } catch (const RegisterProgramError& e) {
    std::cerr << e.what() << std::endl;
    return kExitUsage;
  }
  int reads = 0, writes = 0;
  for (const RegisterCommand& c : program) {
    // A placeholder would silently write 0.
    if (c.placeholder) return usageError("regs", "the program has a placeholder \"?\": give the value");
    if (c.kind == RegisterCommand::Read) ++reads;
    if (c.kind == RegisterCommand::Write || c.kind == RegisterCommand::MaskedWrite) ++writes;
  }

  DeviceRef device = openDeviceWithin(args[0]);
  if (!device) return failure("regs", "no camera at " + args[0]);
  Future_<RegisterValues> run = device->runRegisterProgram(program);
  if (!runTicksUntil([&] { return run.isReady(); }, kProgramTimeoutMs))
    return failure("regs", "the camera did not answer");
  // A transaction that failed (for example while the camera restarts) read
  // nothing: its 0 is not the camera's value.
  if (const int failed = registerProgramFailures(run))
    return failure("regs", std::to_string(failed) + " of " + std::to_string(reads + writes) +
                               " register transactions failed; the camera did not answer them");
  for (const auto& value : run.value())
    std::cout << "0x" << std::hex << value.first << "=0x" << value.second << std::dec << "\n";
  std::cout << "reads=" << reads << " writes=" << writes << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration({"regs", "PATH PROGRAM",
                                           "runs a register program (e.g. \"w0xcc02=1;w0xcc01=0xb8;r0x0b\") and "
                                           "prints the values read; a transaction the camera does not answer "
                                           "is an error (status 1), a number beyond 32 bits malformed input",
                                           runRegs});

}  // namespace
