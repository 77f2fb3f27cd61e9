// lumaro-cli record PATH [--seconds S] [--take NAME] [--no-blending]: records
// the camera's stitched stream into a take for S seconds (default 10) with the same
// recorder and files as the program, in <documents>/Ardix/Recordings, and
// ends with "take=UID name=NAME frames=N dropped=D missing=M bytes=B" once
// every pixel is on disk. The S seconds count from the first recorded frame,
// so the camera's set-up does not shorten the take. dropped counts frames the
// recorder had to drop (the disk fell behind), missing the captures that
// never reached it (gaps in the capture index) or could not be stored: a
// take with both 0 holds every capture of its time span, and only such a take
// exits 0; one that lacks frames exits 3 (kExitIncomplete), so that a script
// tells it from a failure. The name in the summary is escaped
// (line_text.h). Like the program (both drive a TakeController) it stops
// early below 1 GB of free space.
// --no-blending records the pictures edge to edge. The first SIGINT or
// SIGTERM ends the take early the same clean way (pending writes finish, the
// summary follows); a second one ends the process. While another program
// holds a lock on the take's database, frames wait for it (row_backlog.h).

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>

#include "cli/cli_command.h"
#include "cli/line_text.h"
#include "cli/open_device.h"
#include "cli/stop_signals.h"
#include "core/async/tick_loop.h"
#include "core/async/value_future.h"
#include "core/camera/image_stream_future.h"
#include "core/camera/pano_blending_switch.h"
#include "core/record/record_impl.h"
#include "core/record/record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/take_controller.h"
#include "core/record/track_file.h"

namespace {

constexpr double kDefaultSeconds = 10;
constexpr double kMaxSeconds = 86400;
constexpr int kCloseTimeoutMs = 120000;
// Opening and setting up a camera takes a few seconds, more on a busy machine.
constexpr int kFirstFrameTimeoutMs = 60000;

bool parseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && seconds > 0 && seconds <= kMaxSeconds;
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
  RecordImpl recorder;  // outlives the controller that drives it
  TakeController controller;
  if (!TakeController::enoughSpace(controller.checkFreeSpace()))
    return failure("record", "less than 1 GB free in " + recordingsDir());

  // Without the option the stored setting holds.
  if (!blending) panoBlendingSwitch().set(false);
  const StopSignals signals;
  DeviceRef device = openDeviceWithin(path);
  if (!device) return failure("record", "no camera at " + path);
  Future_<ImageFrame> stream = makeImageStreamFuture(makeValueFuture(device));

  RecordTrackImpl* track = recorder.addImagesTrack(stream);
  if (!controller.start(recorder, name))
    return failure("record", "cannot create the track file in " + recordingsDir());
  const UID take = controller.take().value();
  const std::string trackFile = track->ops()->info().fn;

  // The clock starts at the first frame that reaches the track.
  using Clock = std::chrono::steady_clock;
  const auto length = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  const auto setUpEnd = Clock::now() + std::chrono::milliseconds(kFirstFrameTimeoutMs);
  std::optional<Clock::time_point> end;
  runTicksUntil(
      [&] {
        if (!end && track->arrived() > 0) end = Clock::now() + length;
        return !controller.recording().value() || signals.requested() ||
               (end ? Clock::now() >= *end : Clock::now() >= setUpEnd);
      },
      kFirstFrameTimeoutMs + int(seconds * 1000) + 1000);
  controller.stop();
  // Every pending pixel write done (a frame's row goes in with its pixels),
  // every track file closed; then the figures are final.
  const bool closed = runTicksUntil(
      [&] { return !controller.finishing().value() && openTrackFileCount() == 0; }, kCloseTimeoutMs);
  const StoppedTake stopped = controller.stopped().value();
  const RecordStats stats = stopped.stats;
  std::vector<std::int64_t> stored;
  if (std::unique_ptr<RecordOps> reader = RecordOpsFactory::lookup(kRawFormat, "imagef")) {
    RecordTrackInfo info;
    info.fn = trackFile;
    if (reader->open(info, false)) reader->listIndices(stored);
  }
  if (stopped.reason == TakeStop::LowDiskSpace)
    std::cerr << "lumaro-cli record: stopped early: less than 1 GB free" << std::endl;
  if (signals.requested())
    std::cerr << "lumaro-cli record: stopped by " << signalName(signals.received()) << std::endl;

  std::cout << "take=" << take.toString() << " name=" << escapedForLine(name) << " frames=" << stored.size()
            << " dropped=" << stats.drops << " missing=" << stats.missing << " bytes=" << stats.bytes << std::endl;
  if (!closed) return failure("record", "pixel writes did not finish");
  if (stored.empty()) return failure("record", "no frames arrived");
  if (stats.drops != 0 || stats.missing != 0) {
    std::cerr << "lumaro-cli record: incomplete take: " << stats.drops << " frames dropped, " << stats.missing
              << " captures missing" << std::endl;
    return kExitIncomplete;
  }
  return kExitOk;
}

const CliCommandRegistration registration({"record", "PATH [--seconds S] [--take NAME] [--no-blending]",
                                           "records the camera's stitched stream into a take for S seconds "
                                           "(default 10); --no-blending: pictures edge to edge; exits 3 when "
                                           "the take lacks frames (dropped or missing not 0)",
                                           runRecord});

}  // namespace
