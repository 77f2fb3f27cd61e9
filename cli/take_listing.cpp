/*
 * Builds the take list for the recording subcommands. listTakes ticks the main loop until the
 * track catalogue stops enumerating, then groups its tracks by take UID and sorts the groups by
 * time. findTake and resolveTake pick one take from that list by UID text or name, and resolveTake
 * turns a miss into an exit status.
 */
#include "cli/take_listing.h"

#include <algorithm>
#include <ctime>
#include <map>

#include "cli/cli_command.h"
#include "core/async/tick_loop.h"
#include "core/record/recordings_dir.h"

std::vector<TakeListing> listTakes() {
  Future_<TrackList> catalogue = trackCatalogue();
  TrackListFutureImpl* impl = trackCatalogueImpl();
  // Runs main ticks until the catalogue stops enumerating, for at most 600000 ms.
  runTicksUntil([impl] { return !impl->enumerating(); }, 600000);
  std::map<UID, TakeListing> byTake;
  for (const RecordTrackInfo& t : catalogue.value()) {
    TakeListing& l = byTake[t.take_uid];
    // A take's time is its earliest track's. The first track sets it while tracks is still empty,
    // and later ones only lower it: tracks created at 200 and then 150 give 150.
    if (l.tracks.empty() || t.created < l.created) l.created = t.created;
    l.take = t.take_uid;
    l.name = t.take_name;
    l.tracks.push_back(t);
  }
  std::vector<TakeListing> takes;
  for (auto& entry : byTake) takes.push_back(std::move(entry.second));
  // Oldest first, with the name breaking ties; takes equal on both keep the map's UID order.
  std::stable_sort(takes.begin(), takes.end(), [](const TakeListing& a, const TakeListing& b) {
    return a.created != b.created ? a.created < b.created : a.name < b.name;
  });
  return takes;
}

const TakeListing* findTake(const std::vector<TakeListing>& takes, const std::string& key, bool& ambiguous) {
  ambiguous = false;
  // An exact UID match wins before any name is tried, so a name equal to another take's UID text
  // still finds the take with that UID.
  for (const TakeListing& t : takes)
    if (t.take.toString() == key) return &t;
  const TakeListing* found = nullptr;
  for (const TakeListing& t : takes) {
    if (t.name != key) continue;
    // A second take carrying the same name makes the key ambiguous, whatever further takes follow.
    if (found) {
      ambiguous = true;
      return nullptr;
    }
    found = &t;
  }
  return found;
}

const TakeListing* resolveTake(const std::vector<TakeListing>& takes, const std::string& key,
                               const std::string& command, int& status) {
  bool ambiguous = false;
  const TakeListing* take = findTake(takes, key, ambiguous);
  if (take) return take;
  if (!ambiguous) {
    status = failure(command, "no take \"" + key + "\" in " + recordingsDir());
    return nullptr;
  }
  std::string uids;
  for (const TakeListing& t : takes)
    if (t.name == key) uids += "\n  " + t.take.toString() + "  created " + utcTime(t.created);
  failure(command, "several takes are named \"" + key + "\"; give one of their UIDs:" + uids);
  // The usage status replaces failure's own result, so callers can tell an ambiguous name from an
  // absent one.
  status = kExitUsage;
  return nullptr;
}

std::string utcTime(std::int64_t seconds) {
  const std::time_t t = std::time_t(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  // The 20 formatted characters plus the terminator fit the 32-byte buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}
