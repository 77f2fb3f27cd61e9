#pragma once
// Views derived from the track catalogue. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/record/track_list_future.h"

using TakeMap = std::map<UID, RecordTrackInfo>;

// Every take, with the description of its first track in catalogue order.
Future_<TakeMap> takesView(Future_<TrackList> catalogue = trackCatalogue());

// How a takes view came to its value: the number of times it made its map
// anew, and the takes it added since (in the order added). A view over it
// that saw the same number of rebuilds need only look at the takes added
// since it last looked.
struct TakesViewChanges {
  std::uint64_t rebuilds = 0;
  const std::vector<UID>* added = nullptr;
};
// Of a future made by takesView; nothing for others.
std::optional<TakesViewChanges> takesViewChanges(const Future_<TakeMap>& view);

// The tracks of the take `take` names whose track type is `trackType` (any
// type when empty), in catalogue order; recomputed only while `enabled` is
// true (it keeps its last value otherwise).
Future_<TrackList> takeTracksView(Future_<UID> take, const std::string& trackType, Future_<bool> enabled,
                                  Future_<TrackList> catalogue = trackCatalogue());
