// lumaro-cli: the camera engine without a window, for scripts, headless rigs
// and diagnosis. It runs the application's tick in a plain loop.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/stored_settings.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/settings/settings_identity.h"

namespace {

// Writes `term` and `text` as one entry of a two-column list: the text from
// column 25 on, wrapped before column 80, on the next line when the term is
// too long for the first column.
void printEntry(std::ostream& out, const std::string& term, const std::string& text) {
  constexpr std::size_t kColumn = 25, kWidth = 79;
  std::string line = "  " + term;
  if (line.size() + 2 > kColumn) {
    out << line << "\n";
    line.clear();
  }
  std::istringstream words(text);
  std::string word;
  bool first = true;
  while (words >> word) {
    if (!first && line.size() + 1 + word.size() > kWidth) {
      out << line << "\n";
      line.clear();
      first = true;
    }
    if (first) line.resize(kColumn, ' ');
    else line += ' ';
    line += word;
    first = false;
  }
  out << line << "\n";
}

// The manual page is made from this text (help2man), so it keeps the layout
// that tool reads: a usage line, a description, then "Heading:" sections of
// two-column entries.
void printUsage(std::ostream& out) {
  out << "Usage: lumaro-cli COMMAND [ARGUMENTS]\n"
         "Runs the Ardix Lumaro camera engine without a window, for scripts and headless\n"
         "rigs. Each command ends with one summary line of key=value pairs; errors go to\n"
         "standard error.\n"
         "\nCommands:\n";
  for (const auto& entry : cliCommands()) {
    const CliCommand& c = entry.second;
    printEntry(out, c.arguments.empty() ? c.name : c.name + " " + c.arguments, c.help);
  }
  out << "\nOptions:\n";
  printEntry(out, "-h, --help", "print this help and exit");
  printEntry(out, "--version", "print the version and exit");
  out << "\nEnvironment:\n";
  printEntry(out, "ARDIX_SIMCAM",
             "simulated cameras by serial number, comma-separated (SIM0001,SIM0002); a serial "
             "with an odd last digit is a colour camera");
  printEntry(out, "ARDIX_SIMCAM_SCENE", "a picture the simulated cameras look at");
  printEntry(out, "QT_LOGGING_RULES",
             "which diagnostic lines go to standard error besides the commands' own: warnings and the "
             "engine's information lines by default; \"lumaro.*.debug=true\" adds the debug lines, "
             "\"lumaro.*.info=false\" leaves the warnings");
  out << "\nExit status:\n";
  printEntry(out, "0", "success");
  printEntry(out, "1", "the work could not be done (no camera, no answer), or was stopped by SIGINT or SIGTERM "
                       "(export)");
  printEntry(out, "2", "a malformed command line or input");
  printEntry(out, "3", "record: the take was recorded but lacks frames (dropped or missing not 0)");
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  recordMainThread();
  // The program's settings store, for the settings both share.
  setSettingsIdentity();
  if (argc < 2) {
    printUsage(std::cerr);
    return kExitUsage;
  }
  const std::string name = argv[1];
  if (name == "help" || name == "--help" || name == "-h") {
    printUsage(std::cout);
    return kExitOk;
  }
  if (name == "--version") {
    std::cout << "lumaro-cli " << LUMARO_VERSION << "\n";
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
