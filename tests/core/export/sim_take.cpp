/*
 * Records a take from a newly plugged simulated camera and hands back its track info and a copy of
 * each frame recorded. The steps run in a fixed order: plug, open the device, build its image
 * stream, record one images track until `count` frames are held, stop, then unplug. The capture
 * watcher and the recorder both read the same stream future, and the capture only keeps frames
 * while the recorder reports it is recording. The camera is removed only once every track file is
 * closed.
 */
#include "tests/core/export/sim_take.h"

#include <gtest/gtest.h>

#include "core/async/function_future.h"
#include "core/async/value_future.h"
#include "core/camera/image_stream_future.h"
#include "core/device/device.h"
#include "core/device/open_device.h"
#include "core/record/record_impl.h"
#include "core/record/track_file.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/support/pump.h"

namespace {
// Raised on each call, so each take gets a new serial and device path; the first call uses
// "EXP101X2".
int g_serial = 0;
}  // namespace

SimTake recordSimTake(const std::string& takeName, int count) {
  SimTake take;
  // An even last digit: a monochrome camera.
  const std::string serial = "EXP" + std::to_string(100 + ++g_serial) + "X2";
  const std::string path = "vexa5u3mt9v022:" + serial;
  EXPECT_TRUE(UsbAccess::instance().simulated().plug(serial));
  {
    Future_<DeviceRef> open = makeOpenDeviceFuture(makeValueFuture(path));
    EXPECT_TRUE(tickUntil([&] { return open.isReady() && open.value(); })) << "open " << path;
    Future_<ImageFrame> stream = makeImageStreamFuture(open);

    RecordImpl recorder;
    RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>("pano"));
    // Connected before the track's own watcher, so both see every frame.
    FutureHandle capture = functionFuture({stream}, [&] {
      if (stream.isReady() && recorder.recording().value())
        take.frames[stream.value().index] = stream.value().image.clone();
    }, false);
    track->setSource(stream);
    track->setOwner(&recorder);
    recorder.start(takeName);
    // Stays default-constructed if the track got no ops.
    if (track->ops()) take.track = track->ops()->info();
    EXPECT_TRUE(tickUntil([&] { return int(take.frames.size()) >= count; })) << "frames from " << path;
    recorder.stop();
    // Cleared before the scope ends, because its callback holds `stream` and `recorder` by
    // reference.
    capture.clear();
    EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  }
  UsbAccess::instance().simulated().remove(serial);
  // Waits until no live device has this path, so a later take opens a fresh device.
  EXPECT_TRUE(tickUntil([&] {
    for (DeviceImpl* d : liveDevices())
      if (d->name() == path) return false;
    return true;
  }));
  return take;
}
