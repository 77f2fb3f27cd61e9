#include "core/record/track_views.h"

#include <memory>

#include "core/async/function_future.h"

Future_<TakeMap> takesView(Future_<TrackList> catalogue) {
  return functionFuture({catalogue}, [catalogue]() {
    TakeMap takes;
    for (const RecordTrackInfo& t : catalogue.value()) takes.emplace(t.take_uid, t);
    return takes;
  });
}

Future_<TrackList> takeTracksView(Future_<UID> take, const std::string& trackType, Future_<bool> enabled,
                                  Future_<TrackList> catalogue) {
  auto last = std::make_shared<TrackList>();
  return functionFuture({catalogue, take, enabled}, [catalogue, take, enabled, trackType, last]() {
    if (enabled.isReady() && !enabled.value()) return *last;
    TrackList tracks;
    if (take.isReady()) {
      for (const RecordTrackInfo& t : catalogue.value())
        if (t.take_uid == take.value() && (trackType.empty() || t.track_type == trackType)) tracks.push_back(t);
    }
    *last = tracks;
    return tracks;
  });
}
