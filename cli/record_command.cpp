#include "core/image/plane_pool.h"
// lumaro-cli record PATH [--seconds S] [--take NAME] [--no-blending]: records
// the camera's stitched stream into a take for S seconds (default 10) with
// the same recorder and files as the program, in <documents>/Ardix/Recordings,
// and ends with "take=UID name=NAME frames=N dropped=D bytes=B missing=M"
// once every pixel is on disk: D frames the recorder dropped (too many
// writes pending), M frames missing from the stream's index sequence (lost
// before they reached the recorder). Like the program it stops early below
// 1 GB of free space. --no-blending records the pictures edge to edge.

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "cli/cli_command.h"
#include "cli/frame_stats.h"
#include "cli/open_device.h"
#include "cli/tick_loop.h"
#include "core/async/value_future.h"
#include "core/camera/image_stream_future.h"
#include "core/camera/pano_blending_switch.h"
#include "core/record/file_system.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"

namespace {

constexpr double kDefaultSeconds = 10;
constexpr double kMaxSeconds = 86400;
constexpr std::int64_t kMinFreeBytes = std::int64_t(1) << 30;
constexpr int kCloseTimeoutMs = 120000;

bool parseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && seconds > 0 && seconds <= kMaxSeconds;
}

bool lowOnSpace() {
  const std::int64_t free = freeDiskSpace(recordingsDir());
  return free >= 0 && free < kMinFreeBytes;
}

int runRecord(const std::vector<std::string>& args) {
  std::string path;
  std::string name = "Untitled";
  double seconds = kDefaultSeconds;
  bool blending = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-blending") {
      blending = false;
    } else if (args[i] == "--seconds") {
      if (i + 1 >= args.size() || !parseSeconds(args[i + 1], seconds))
        return usageError("record", "--seconds takes a number of seconds above 0, at most 86400");
      ++i;
    } else if (args[i] == "--take") {
      if (i + 1 >= args.size() || args[i + 1].empty()) return usageError("record", "--take takes a name");
      name = args[++i];
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      return usageError("record", "unexpected argument \"" + args[i] + "\"");
    }
  }
  if (path.empty()) return usageError("record", "expects a device path");
  makeDirectories(recordingsDir());
  if (lowOnSpace()) return failure("record", "less than 1 GB free in " + recordingsDir());

  panoBlendingSwitch().set(blending);
  DeviceRef device = openDeviceWithin(path);
  if (!device) return failure("record", "no camera at " + path);
  Future_<ImageFrame> stream = makeImageStreamFuture(makeValueFuture(device));
  FrameStats seen;
  FutureHandle counter = countFrames(stream, seen);

  RecordImpl recorder;
  RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>());
  track->setSource(stream);
  track->setOwner(&recorder);
  const UID take = recorder.start(name);
  if (!track->ops()) return failure("record", "cannot create the track file in " + recordingsDir());
  RecordImpl::startStatistics(take);
  std::cerr << "started record: " << name << std::endl;

  bool spaceStop = false;
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  runTicksUntil(
      [&] {
        spaceStop = lowOnSpace();
        return spaceStop || std::chrono::steady_clock::now() >= end;
      },
      int(seconds * 1000) + 1000);
  const RecordStats stats = takeStatistics(take);
  std::vector<std::int64_t> stored;
  track->ops()->listIndices(stored);
  recorder.stop();
  counter.clear();
  RecordImpl::stopStatistics(take);
  // Every pending pixel write done, every track file closed.
  const bool closed = runTicksUntil([] { return openTrackFileCount() == 0; }, kCloseTimeoutMs);
  if (spaceStop) std::cerr << "lumaro-cli record: stopped early: less than 1 GB free" << std::endl;

  std::cout << "take=" << take.toString() << " name=" << name << " frames=" << stored.size()
            << " dropped=" << stats.drops << " bytes=" << stats.bytes << " missing=" << seen.dropped << std::endl;
  { auto f = PlanePool::instance().figures(); std::cerr << "POOL live=" << f.liveBlocks << " idle=" << f.idleBlocks << " reused=" << f.reused << " allocated=" << f.allocated << " freed=" << f.freed << std::endl; }
  if (!closed) return failure("record", "pixel writes did not finish");
  if (stored.empty()) return failure("record", "no frames arrived");
  return kExitOk;
}

const CliCommandRegistration registration({"record", "PATH [--seconds S] [--take NAME] [--no-blending]",
                                           "records the camera's stitched stream into a take for S seconds "
                                           "(default 10); --no-blending: pictures edge to edge",
                                           runRecord});

}  // namespace
