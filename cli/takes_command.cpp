// lumaro-cli takes: one line per take of the recordings directory, oldest
// first: its UID, name, creation time (UTC) and track count, separated by
// tabs (names may hold spaces; a newline, tab or backslash in a name is
// escaped, line_text.h); then "takes=N".

#include <iostream>

#include "cli/cli_command.h"
#include "cli/line_text.h"
#include "cli/take_listing.h"

namespace {

int runTakes(const std::vector<std::string>& args) {
  if (!args.empty()) return usageError("takes", "takes no arguments");
  const std::vector<TakeListing> takes = listTakes();
  for (const TakeListing& t : takes)
    std::cout << t.take.toString() << "\t" << escapedForLine(t.name) << "\t" << utcTime(t.created) << "\t" << t.tracks.size()
              << "\n";
  std::cout << "takes=" << takes.size() << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration({"takes", "",
                                           "lists the takes of the recordings directory (UID, name, created, "
                                           "tracks); entries that are no regular file (a named pipe) are "
                                           "skipped, named on standard error",
                                           runTakes});

}  // namespace
