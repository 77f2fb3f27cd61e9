/*
 * Keeps one file per track UID: dropDuplicateTracks walks the list in order and, on each repeat,
 * lets preferTrackFile rank the two by own name, then own first pixel file, then path order.
 */
#include "core/record/track_duplicates.h"

#include "core/record/aux_file.h"
#include "core/record/track_paths.h"

namespace {

std::string fileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ownName(const RecordTrackInfo& t) { return fileName(t.fn) == trackBaseName(t) + ".rec"; }

bool ownPixels(const RecordTrackInfo& t) { return auxHeaderMatches(auxPath(t.fn, 0), t.track_uid); }

}  // namespace

bool preferTrackFile(const RecordTrackInfo& a, const RecordTrackInfo& b) {
  if (ownName(a) != ownName(b)) return ownName(a);
  if (ownPixels(a) != ownPixels(b)) return ownPixels(a);
  return a.fn < b.fn;
}

void dropDuplicateTracks(std::vector<RecordTrackInfo>& tracks, std::vector<DuplicateTrackFile>* ignored) {
  std::vector<RecordTrackInfo> kept;
  for (const RecordTrackInfo& t : tracks) {
    auto same = kept.begin();
    while (same != kept.end() && same->track_uid != t.track_uid) ++same;
    if (same == kept.end()) {
      kept.push_back(t);
      continue;
    }
    const bool replace = preferTrackFile(t, *same);
    if (ignored) ignored->push_back({replace ? same->fn : t.fn, replace ? t.fn : same->fn});
    // The winner takes the slot of the track's first entry, so list order stays.
    if (replace) *same = t;
  }
  tracks = std::move(kept);
}
