#include "core/record/track_views.h"

#include <memory>

#include "core/async/function_future.h"

namespace {

// The takes of a track list. Over the catalogue, an update while entries
// were only added looks at the new ones alone: a folder of thousands of
// takes comes in hundreds of batches, and making the map anew for each
// would cost the main thread more with every batch.
class TakesViewImpl : public FutureImpl {
 public:
  explicit TakesViewImpl(Future_<TrackList> list)
      : list_(list), catalogue_(dynamic_cast<TrackListFutureImpl*>(list.get())) {
    connect(list.get(), this);
  }

  void activate() override {
    const TrackList& tracks = list_.value();
    const bool onlyAdded =
        ready_ && catalogue_ && catalogue_->rewrites() == rewrites_ && tracks.size() >= seen_;
    if (!onlyAdded) {
      takes_.clear();
      added_.clear();
      ++rebuilds_;
      seen_ = 0;
    }
    for (std::size_t i = seen_; i < tracks.size(); ++i)
      if (takes_.emplace(tracks[i].take_uid, tracks[i]).second) added_.push_back(tracks[i].take_uid);
    seen_ = tracks.size();
    if (catalogue_) rewrites_ = catalogue_->rewrites();
    ready_ = true;
    notifyListeners(this);
  }
  void* value() override {
    if (!ready_) activate();
    return &takes_;
  }
  TakesViewChanges changes() const { return {rebuilds_, &added_}; }

 private:
  Future_<TrackList> list_;
  TrackListFutureImpl* catalogue_;  // null for other lists; kept alive by list_
  TakeMap takes_;
  std::size_t seen_ = 0;  // the entries of the list in takes_
  std::uint64_t rewrites_ = 0;
  std::uint64_t rebuilds_ = 0;
  std::vector<UID> added_;  // since the last rebuild, in the order added
};

}  // namespace

std::optional<TakesViewChanges> takesViewChanges(const Future_<TakeMap>& view) {
  const auto* impl = dynamic_cast<const TakesViewImpl*>(view.get());
  if (!impl) return std::nullopt;
  return impl->changes();
}

Future_<TakeMap> takesView(Future_<TrackList> catalogue) {
  auto* impl = new TakesViewImpl(catalogue);
  Future_<TakeMap> view = Future_<TakeMap>::adopt(impl);
  activateNow(impl);
  return view;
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
