/*
 * Writes a take through the real recorder. One track is fed by a value future, one pattern frame
 * is set per timestamp, then the recorder stops and the function waits until no track file is
 * open.
 */
#include "tests/qt/record/take_fixture.h"

#include <gtest/gtest.h>

#include "core/record/record_impl.h"
#include "core/record/track_file.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/qt_pump.h"

UID writeTake(const std::string& name, const std::vector<std::int64_t>& timestamps, const std::string& trackType) {
  RecordImpl recorder;
  auto frames = makeValueFuture<ImageFrame>();
  RecordTrackImpl* track = recorder.addTrack("imagef", trackType, makeValueFuture<std::string>("pano"));
  track->setSource(frames);
  track->setOwner(&recorder);
  const UID take = recorder.start(name);
  // A track without ops after start has no track file.
  EXPECT_TRUE(track->ops()) << "the track file of " << name;
  int seed = 0;
  // The seed rises with each frame, so frames with equal timestamps still differ.
  for (std::int64_t t : timestamps) frames.set(patternFrame(64, 16, t, ++seed));
  recorder.stop();
  // Waiting here keeps the promise that every file is closed on return.
  EXPECT_TRUE(pumpUntil([] { return openTrackFileCount() == 0; }));
  return take;
}
