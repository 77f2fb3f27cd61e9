// lumaro-cli stream PATH [--seconds S] [--stitched [--no-blending]]: counts
// the frames the camera delivers for S seconds (default 5) and ends with
// "frames=N seconds=S fps=F width=W height=H regions=R dropped=D", where
// dropped counts the frames missing from the index sequence (those the
// device's full ready queue dropped among them). With --stitched it counts
// the panoramas of the camera's image stream instead; --no-blending places
// the pictures edge to edge without the calibration, as the program's
// blending switch does.

#include <cstdlib>
#include <iostream>

#include "cli/camera_follower.h"
#include "cli/cli_command.h"
#include "cli/frame_stats.h"
#include "cli/open_device.h"
#include "cli/stitched_stream.h"
#include "core/camera/pano_blending_switch.h"

namespace {

constexpr double kDefaultSeconds = 5;
constexpr double kMaxSeconds = 86400;

bool parseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && seconds > 0 && seconds <= kMaxSeconds;
}

int runStream(const std::vector<std::string>& args) {
  std::string path;
  double seconds = kDefaultSeconds;
  bool stitched = false;
  bool blending = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--stitched") {
      stitched = true;
    } else if (args[i] == "--no-blending") {
      blending = false;
    } else if (args[i] == "--seconds") {
      if (i + 1 >= args.size() || !parseSeconds(args[i + 1], seconds))
        return usageError("stream", "--seconds takes a number of seconds above 0, at most 86400");
      ++i;
    } else if (path.empty() && args[i].rfind("--", 0) != 0) {
      path = args[i];
    } else {
      return usageError("stream", "unexpected argument \"" + args[i] + "\"");
    }
  }
  if (path.empty()) return usageError("stream", "expects a device path");
  if (!blending && !stitched) return usageError("stream", "--no-blending goes with --stitched");
  // Without the option the stored setting holds.
  if (!blending) panoBlendingSwitch().set(false);
  if (stitched) return runStitchedStream(path, seconds);

  FrameStats stats;
  CameraFollower camera(path, &stats);
  if (!camera.open(kOpenTimeoutMs)) return failure("stream", "no camera at " + path);

  const double elapsed = tickForSeconds(seconds, [&] { camera.tick(); });
  printStreamSummary(std::cout, stats, elapsed);
  if (stats.frames == 0) return failure("stream", "no frames arrived");
  return kExitOk;
}

const CliCommandRegistration registration({"stream", "PATH [--seconds S] [--stitched [--no-blending]]",
                                           "counts the frames the camera delivers for S seconds (default 5); "
                                           "with --stitched the stitched panoramas (--no-blending: edge to edge)",
                                           runStream});

}  // namespace
