/*
 * Keeps the command table in a function-local static, so registrations made by static objects in
 * other files find it built whatever the order of their initialisation. A later registration under
 * the same name replaces the earlier one; usageError looks the name up to add its usage line.
 */
#include "cli/cli_command.h"

#include <iostream>

namespace {
std::map<std::string, CliCommand>& table() {
  static std::map<std::string, CliCommand> commands;
  return commands;
}
}  // namespace

void registerCliCommand(CliCommand command) {
  // The name is copied out first because command is moved into the map on the next line.
  std::string name = command.name;
  table()[name] = std::move(command);
}

const std::map<std::string, CliCommand>& cliCommands() { return table(); }

int usageError(const std::string& name, const std::string& message) {
  std::cerr << "lumaro-cli " << name << ": " << message << "\n";
  auto it = table().find(name);
  if (it != table().end()) std::cerr << "usage: lumaro-cli " << name << " " << it->second.arguments << "\n";
  return kExitUsage;
}

int failure(const std::string& name, const std::string& message) {
  std::cerr << "lumaro-cli " << name << ": " << message << "\n";
  return kExitFailure;
}
