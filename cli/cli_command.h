#pragma once
// Subcommands of lumaro-cli. Each lives in its own source file and joins the
// table with a static CliCommandRegistration; main dispatches by name.
// A subcommand prints its results on standard output, ending with one
// summary line of key=value pairs, and its errors on standard error.

#include <functional>
#include <map>
#include <string>
#include <vector>

// Exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the work could not be done (no camera, no answer)
constexpr int kExitUsage = 2;    // the command line or its input is malformed
constexpr int kExitIncomplete = 3;  // a take was recorded, but lacks frames

struct CliCommand {
  std::string name;
  std::string arguments;  // e.g. "PATH [--seconds S]"
  std::string help;       // one line
  // Receives the arguments after the subcommand's name; returns the exit status.
  std::function<int(const std::vector<std::string>& args)> run;
};

void registerCliCommand(CliCommand command);
// Every registered subcommand, by name.
const std::map<std::string, CliCommand>& cliCommands();

struct CliCommandRegistration {
  explicit CliCommandRegistration(CliCommand command) { registerCliCommand(std::move(command)); }
};

// Writes "lumaro-cli NAME: message" and the subcommand's usage line to
// standard error; returns kExitUsage.
int usageError(const std::string& name, const std::string& message);
// Writes "lumaro-cli NAME: message" to standard error; returns kExitFailure.
int failure(const std::string& name, const std::string& message);
