/*
 * Opens the device, builds its image stream and counts its frames with FrameStats for the given
 * seconds, keeping a copy of the newest. It then prints that frame's header and the summary line.
 */
#include "cli/stitched_stream.h"

#include <iostream>

#include "cli/cli_command.h"
#include "cli/frame_stats.h"
#include "cli/open_device.h"
#include "core/async/value_future.h"
#include "core/camera/image_stream_future.h"

int runStitchedStream(const std::string& path, double seconds) {
  DeviceRef device = openDeviceWithin(path);
  if (!device) return failure("stream", "no camera at " + path);
  Future_<ImageFrame> stream = makeImageStreamFuture(makeValueFuture(device));
  FrameStats stats;
  ImageFrame last;
  FutureHandle counter = countFrames(stream, stats, &last);

  // The tick has no work of its own because the counter future does the counting.
  const double elapsed = tickForSeconds(seconds, [] {});
  // Releasing the handle ends the counting, so the printed figures no longer change.
  counter.clear();
  stream.clear();
  // `last` stays default-constructed until a frame arrives, so the header needs one.
  if (stats.frames > 0)
    std::cout << "last frame: source=" << last.source << " stream_uid=" << last.stream_uid.toString()
              << " timestamp=" << last.timestamp << " index=" << last.index << "\n";
  printStreamSummary(std::cout, stats, elapsed);
  if (stats.frames == 0) return failure("stream", "no stitched frames arrived");
  return kExitOk;
}
