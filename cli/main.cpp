// lumaro-cli: the camera engine without a window, for scripts, headless rigs
// and diagnosis. It runs the application's tick in a plain loop.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/stored_settings.h"
#include "core/async/scheduler.h"

namespace {

void printUsage(std::ostream& out) {
  out << "usage: lumaro-cli COMMAND [ARGUMENTS]\n\ncommands:\n";
  for (const auto& entry : cliCommands()) {
    const CliCommand& c = entry.second;
    out << "  " << c.name << " " << c.arguments << "\n      " << c.help << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  recordMainThread();
  if (argc < 2) {
    printUsage(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printUsage(std::cout);
    return kExitOk;
  }
  auto it = cliCommands().find(name);
  if (it == cliCommands().end()) {
    std::cerr << "lumaro-cli: unknown command \"" << name << "\"\n";
    printUsage(std::cerr);
    return kExitUsage;
  }
  applyStoredSettings();
  return it->second.run(std::vector<std::string>(argv + 2, argv + argc));
}
