// lumaro-cli verify TAKE: checks every track of a take (TAKE is its UID or
// its name): the database's integrity, the description and schema of each
// track file, every frame row, and each frame's pixels in its aux file; and
// counts the captures the take lacks. Problems go to standard error; ends
// with "frames=N missing=M gaps=G ok=yes|no". ok=no (exit status 1) when a
// frame row or its pixels cannot be read, or a track cannot be read whole
// (an unknown data type, rows of another track, a damaged database, frames
// stored under one index). Gaps (captures absent between a track's first
// and last frame, lost before the recorder or dropped by it) leave ok as it
// is: the files are sound; a complete take has ok=yes and gaps=0.

#include <iostream>

#include "cli/cli_command.h"
#include "cli/take_listing.h"
#include "core/record/track_verify.h"

namespace {

int runVerify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("verify", "expects one take (UID or name)");
  const std::vector<TakeListing> takes = listTakes();
  int status = kExitOk;
  const TakeListing* take = resolveTake(takes, args[0], "verify", status);
  if (!take) return status;
  std::int64_t frames = 0, missing = 0, gaps = 0;
  bool ok = true;
  for (const RecordTrackInfo& t : take->tracks) {
    const TrackCheck c = verifyTrack(t.fn);
    for (const std::string& p : c.problems) std::cerr << p << "\n";
    if (c.gaps > 0) std::cerr << t.fn << ": " << c.gaps << " captures missing between its first and last frame\n";
    frames += c.frames;
    missing += c.missing;
    gaps += c.gaps;
    ok = ok && c.ok();
  }
  std::cout << "frames=" << frames << " missing=" << missing << " gaps=" << gaps << " ok=" << (ok ? "yes" : "no")
            << std::endl;
  return ok ? kExitOk : kExitFailure;
}

const CliCommandRegistration registration(
    {"verify", "TAKE",
     "checks every track of a take (its UID or name): the database, schema, rows and each frame's pixels; "
     "ends with frames=N missing=M gaps=G ok=yes|no: missing counts frames whose record or pixels cannot be "
     "read, gaps the captures absent between the first and last frame (gaps alone leave ok=yes); ok=no "
     "(status 1) also for a track not readable whole (unknown data type, rows of another track, a damaged "
     "database, two frames under one index)",
     runVerify});

}  // namespace
