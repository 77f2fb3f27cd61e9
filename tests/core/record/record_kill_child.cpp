// Records pattern frames into a take until it is killed: the crash case of
// the kill test. Arguments: recordings directory, take name.
#include <unistd.h>

#include <iostream>

#include "core/async/log.h"
#include "core/async/main_tick.h"
#include "core/async/scheduler.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "tests/core/record/record_fixtures.h"

int main(int argc, char** argv) {
  installLogHandler();
  if (argc != 3) return 2;
  recordMainThread();
  setRecordingsDir(argv[1]);
  RecordImpl recorder;
  auto frames = makeValueFuture<ImageFrame>();
  RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>("pano"));
  track->setSource(frames);
  track->setOwner(&recorder);
  const UID take = recorder.start(argv[2]);
  std::cout << take.toString() << std::endl;
  for (int i = 0;; ++i) {
    frames.set(patternFrame(752, 480, std::int64_t(i) * 16666667, i));
    runMainTick();
    ::usleep(4000);
  }
}
