#pragma once
// Views derived from the track catalogue. Main thread only.

#include <map>
#include <string>

#include "core/async/future.h"
#include "core/record/track_list_future.h"

using TakeMap = std::map<UID, RecordTrackInfo>;

// Every take, with the description of its first track in catalogue order.
Future_<TakeMap> takesView(Future_<TrackList> catalogue = trackCatalogue());

// The tracks of the take `take` names whose track type is `trackType` (any
// type when empty), in catalogue order; recomputed only while `enabled` is
// true (it keeps its last value otherwise).
Future_<TrackList> takeTracksView(Future_<UID> take, const std::string& trackType, Future_<bool> enabled,
                                  Future_<TrackList> catalogue = trackCatalogue());
