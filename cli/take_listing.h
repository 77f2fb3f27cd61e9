#pragma once
// The takes of the recordings directory for the recording subcommands: the
// track catalogue listed completely, grouped by take. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "core/record/track_list_future.h"

struct TakeListing {
  UID take;
  std::string name;
  std::int64_t created = 0;  // earliest track, seconds since 1970
  TrackList tracks;
};

// Every take, oldest first.
std::vector<TakeListing> listTakes();
// The take whose UID text or name is `key`; null when none matches, and
// (with `ambiguous` set) when a name names several takes.
const TakeListing* findTake(const std::vector<TakeListing>& takes, const std::string& key, bool& ambiguous);
// For a subcommand given a take: the take `key` names (its UID text, or its
// name when that names exactly one take). Otherwise null with `status` set
// and the reason on standard error: kExitUsage for a name several takes
// carry (their UIDs listed, to choose from), kExitFailure for none.
const TakeListing* resolveTake(const std::vector<TakeListing>& takes, const std::string& key,
                               const std::string& command, int& status);
// "YYYY-MM-DDTHH:MM:SSZ".
std::string utcTime(std::int64_t seconds);
