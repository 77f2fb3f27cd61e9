// Playback of a real take with a hand-moved clock: speeds, the end of the
// take, pause, seeking past the end, track types and a deleted take.
#include <gtest/gtest.h>

#include "core/async/function_future.h"
#include "core/record/playback_impl.h"
#include "core/record/record_clock.h"
#include "core/record/record_impl.h"
#include "core/record/track_file.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {

constexpr std::int64_t kSecond = 1000000000;
constexpr std::int64_t kStart = 7 * kSecond;  // first frame's timestamp

// A take of two "images" tracks and one "thumbs" track, a frame per second
// from kStart for ten seconds, played by a playback with one "images" map.
class Playback : public ::testing::Test {
 protected:
  void SetUp() override {
    setRecordClock([this] { return now; });
    RecordImpl recorder;
    auto frames = makeValueFuture<ImageFrame>();
    for (const char* name : {"left", "right"}) {
      RecordTrackImpl* t = recorder.addTrack("imagef", "images", makeValueFuture<std::string>(name));
      t->setSource(frames);
      t->setOwner(&recorder);
    }
    RecordTrackImpl* thumbs = recorder.addTrack("imagef", "thumbs", makeValueFuture<std::string>("thumb"));
    thumbs->setSource(frames);
    thumbs->setOwner(&recorder);
    take = recorder.start("Played");
    for (int s = 0; s <= 10; ++s) frames.set(patternFrame(32, 8, kStart + s * kSecond, s));
    recorder.stop();
    ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));

    takeFuture = makeValueFuture<UID>(take);
    playback = std::make_unique<PlaybackImpl>(takeFuture);
    map = std::make_shared<PlaybackTrackMapImpl>("imagef", "images");
    playback->addMap(map);
    // Any change of the track list stops a playback: let the listing end.
    ASSERT_TRUE(tickUntil([&] { return map->size() == 2 && !trackCatalogueImpl()->enumerating(); }));
    playback->setPosition(0);
  }
  void TearDown() override {
    playback.reset();
    map.reset();
    setRecordClock(nullptr);
  }

  // Moves the clock and lets ticks run until `cond` holds.
  bool advance(std::uint64_t micros, const std::function<bool()>& cond) {
    now += micros;
    return tickUntil(cond);
  }
  // Moves the clock and lets a few ticks run.
  void idle(std::uint64_t micros) {
    now += micros;
    tickFor(100);
  }
  std::uint64_t position() const { return playback->position().value(); }
  std::int32_t state() const { return playback->state().value(); }
  // The frame each track of the map published last.
  std::vector<std::int64_t> shown() const {
    std::vector<std::int64_t> t;
    for (const auto& f : map->frames().value()) t.push_back(Future_<ImageFrame>::cast(f.second).value().timestamp);
    return t;
  }

  std::uint64_t now = 1700000000000000;
  UID take;
  ValueFuture_<UID> takeFuture;
  std::unique_ptr<PlaybackImpl> playback;
  std::shared_ptr<PlaybackTrackMapImpl> map;
};

}  // namespace

TEST_F(Playback, TracksDurationAndBase) {
  EXPECT_EQ(playback->duration().value(), std::uint64_t(10 * kSecond));
  EXPECT_EQ(playback->base(), std::uint64_t(kStart));
  EXPECT_EQ(state(), RecordConstants::Stopped);
  const FrameFutureList frames = map->frames().value();
  ASSERT_EQ(frames.size(), 2u);  // the "thumbs" track is not in an "images" map
  EXPECT_TRUE(tickUntil([&] { return shown() == std::vector<std::int64_t>{kStart, kStart}; }));
}

TEST_F(Playback, HalfSpeed) {
  playback->setSpeed(500);
  playback->play();
  EXPECT_EQ(state(), RecordConstants::Playing);
  ASSERT_TRUE(advance(2000000, [&] { return position() == std::uint64_t(kSecond); }));
  EXPECT_TRUE(tickUntil([&] { return shown() == std::vector<std::int64_t>{kStart + kSecond, kStart + kSecond}; }));
}

// At four times the speed ten seconds last 2.5 s; then the playback stops
// and rewinds.
TEST_F(Playback, FastPlayStopsAndRewindsAtTheEnd) {
  playback->setSpeed(4000);
  playback->play();
  ASSERT_TRUE(advance(2400000, [&] { return position() == std::uint64_t(9600000000); }));
  EXPECT_EQ(state(), RecordConstants::Playing);
  ASSERT_TRUE(advance(200000, [&] { return state() == RecordConstants::Stopped; }));
  EXPECT_EQ(position(), 0u);
  EXPECT_TRUE(tickUntil([&] { return shown() == std::vector<std::int64_t>{kStart, kStart}; }));
  idle(1000000);  // no tick moves it any more
  EXPECT_EQ(position(), 0u);
}

// Frames come in order, each at its time, at normal speed.
TEST_F(Playback, NormalSpeedPublishesFramesInOrder) {
  std::vector<std::int64_t> seen;
  Future_<ImageFrame> left = Future_<ImageFrame>::cast(map->frames().value()[0].second);
  Future_<void> watch = functionFuture({left}, [&] {
    if (seen.empty() || seen.back() != left.value().timestamp) seen.push_back(left.value().timestamp);
  }, false);
  playback->play();
  for (int s = 1; s <= 10; ++s)
    ASSERT_TRUE(advance(1000000, [&] { return !seen.empty() && seen.back() == kStart + s * kSecond; })) << s;
  std::vector<std::int64_t> expected;
  for (int s = 0; s <= 10; ++s) expected.push_back(kStart + s * kSecond);
  if (!seen.empty() && seen.front() != kStart) expected.erase(expected.begin());
  EXPECT_EQ(seen, expected);
}

// Pause and play continue from the paused position; a speed change while
// playing continues from the current position without a jump.
TEST_F(Playback, PauseAndSpeedChangeContinueSmoothly) {
  playback->play();
  ASSERT_TRUE(advance(1000000, [&] { return position() == std::uint64_t(kSecond); }));
  playback->pause();
  EXPECT_EQ(state(), RecordConstants::Paused);
  idle(3000000);
  EXPECT_EQ(position(), std::uint64_t(kSecond));
  playback->play();
  ASSERT_TRUE(advance(500000, [&] { return position() == std::uint64_t(1500000000); }));
  playback->setSpeed(2000);
  ASSERT_TRUE(advance(1000000, [&] { return position() == std::uint64_t(3500000000); }));
  playback->setPosition(std::uint64_t(8 * kSecond));  // an outside seek while playing
  ASSERT_TRUE(advance(500000, [&] { return position() == std::uint64_t(9 * kSecond); }));
  playback->stop();
  EXPECT_EQ(state(), RecordConstants::Stopped);
  EXPECT_EQ(position(), 0u);
}

TEST_F(Playback, SeekingPastTheEndShowsTheLastFrames) {
  playback->setPosition(std::uint64_t(50 * kSecond));
  EXPECT_TRUE(tickUntil([&] { return shown() == std::vector<std::int64_t>{kStart + 10 * kSecond, kStart + 10 * kSecond}; }));
}

// Deleting the take being played empties the maps and stops the playback.
TEST_F(Playback, DeletedTakeStops) {
  playback->play();
  ASSERT_TRUE(advance(1000000, [&] { return position() == std::uint64_t(kSecond); }));
  ASSERT_TRUE(trackCatalogueImpl()->deleteTake(take));
  EXPECT_EQ(map->size(), 0u);
  EXPECT_TRUE(map->frames().value().empty());
  EXPECT_EQ(state(), RecordConstants::Stopped);
  EXPECT_EQ(playback->duration().value(), 0u);
  idle(1000000);
}
