/*
 * Owns the registered tracks and starts or stops them all together; stats polls the shared
 * statistics registry.
 */
#include "core/record/record_impl.h"

#include "core/async/function_future.h"
#include "core/async/timers.h"

RecordImpl::RecordImpl() = default;

RecordImpl::~RecordImpl() {
  // Releases every track's store before the tracks themselves go.
  for (auto& t : tracks_) t->stop();
}

RecordTrackImpl* RecordImpl::addTrack(const std::string& dataType, const std::string& trackType,
                                      Future_<std::string> name) {
  tracks_.push_back(std::make_unique<RecordTrackImpl>(dataType, trackType, std::move(name)));
  return tracks_.back().get();
}

RecordTrackImpl* RecordImpl::addImagesTrack(Future_<ImageFrame> source) {
  RecordTrackImpl* track = addTrack("imagef", kImagesTrackType, Future_<std::string>());
  track->setSource(std::move(source));
  track->setOwner(this);
  return track;
}

UID RecordImpl::start(const std::string& takeName, const std::map<std::string, std::string>& formats) {
  const UID take = UID::create();
  for (auto& t : tracks_) {
    auto f = formats.find(t->dataType());
    // A track whose data type formats lacks uses raw.
    t->start(take, takeName, f == formats.end() ? std::string(kRawFormat) : f->second);
  }
  // Posted after every track has opened its store.
  recording_.post(true);
  return take;
}

void RecordImpl::stop() {
  recording_.post(false);
  for (auto& t : tracks_) t->stop();
}

Future_<RecordStats> RecordImpl::stats(Future_<UID> take, Future_<bool> recording) {
  // The timer makes the function re-run every 500 ms as well as on take or recording changes.
  Future_<std::uint64_t> timer = makeTimerFuture(500000);
  return functionFuture({timer, take, recording}, [take, recording]() {
    // Default, inactive figures until both are ready and recording is true.
    if (!recording.isReady() || !recording.value() || !take.isReady()) return RecordStats();
    return takeStatistics(take.value());
  });
}
