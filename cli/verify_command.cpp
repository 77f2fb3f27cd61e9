// lumaro-cli verify TAKE: checks every track of a take (TAKE is its UID or
// its name): the description and schema of each track file, every frame
// row, and each frame's pixels in its aux file. Problems go to standard
// error; ends with "frames=N missing=M ok=yes|no" (exit status 1 unless ok).

#include <iostream>

#include "cli/cli_command.h"
#include "cli/take_listing.h"
#include "core/record/track_verify.h"

namespace {

int runVerify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("verify", "expects one take (UID or name)");
  const std::vector<TakeListing> takes = listTakes();
  bool ambiguous = false;
  const TakeListing* take = findTake(takes, args[0], ambiguous);
  if (ambiguous) return failure("verify", "several takes are named \"" + args[0] + "\"; give its UID");
  if (!take) return failure("verify", "no take \"" + args[0] + "\"");
  std::int64_t frames = 0, missing = 0;
  bool ok = true;
  for (const RecordTrackInfo& t : take->tracks) {
    const TrackCheck c = verifyTrack(t.fn);
    for (const std::string& p : c.problems) std::cerr << p << "\n";
    frames += c.frames;
    missing += c.missing;
    ok = ok && c.ok();
  }
  std::cout << "frames=" << frames << " missing=" << missing << " ok=" << (ok ? "yes" : "no") << std::endl;
  return ok ? kExitOk : kExitFailure;
}

const CliCommandRegistration registration({"verify", "TAKE",
                                           "checks every track of a take: schema, rows and each frame's pixels",
                                           runVerify});

}  // namespace
