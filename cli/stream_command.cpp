// lumaro-cli stream PATH [--seconds S]: counts the frames the camera
// delivers for S seconds (default 5) and ends with
// "frames=N seconds=S fps=F width=W height=H regions=R dropped=D", where
// dropped counts the frames missing from the index sequence (those the
// device's full ready queue dropped among them).

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>

#include "cli/camera_follower.h"
#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "cli/tick_loop.h"
#include "core/device/image_events.h"

namespace {

constexpr double kDefaultSeconds = 5;
constexpr double kMaxSeconds = 86400;

class FrameStats : public ImageEvents {
 public:
  void onImage(const ImageFrame& frame) override {
    ++frames;
    // A reopened camera starts a new stream with its own indexes.
    if (haveLast_ && frame.stream_uid == lastStream_ && frame.index > lastIndex_)
      dropped += std::int64_t(frame.index) - lastIndex_ - 1;
    haveLast_ = true;
    lastStream_ = frame.stream_uid;
    lastIndex_ = frame.index;
    width = frame.image.width();
    height = frame.image.height();
    regions = frame.image.regions().size();
  }

  std::int64_t frames = 0;
  std::int64_t dropped = 0;
  int width = 0;
  int height = 0;
  std::size_t regions = 0;

 private:
  bool haveLast_ = false;
  UID lastStream_;
  std::int32_t lastIndex_ = 0;
};

bool parseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && end && *end == '\0' && seconds > 0 && seconds <= kMaxSeconds;
}

int runStream(const std::vector<std::string>& args) {
  std::string path;
  double seconds = kDefaultSeconds;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--seconds") {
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

  FrameStats stats;
  CameraFollower camera(path, &stats);
  if (!camera.open(kOpenTimeoutMs)) return failure("stream", "no camera at " + path);

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  runTicksUntil(
      [&] {
        camera.tick();
        return Clock::now() >= end;
      },
      int(seconds * 1000) + 1000);
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::cout << std::fixed << "frames=" << stats.frames << " seconds=" << std::setprecision(2) << elapsed
            << " fps=" << std::setprecision(1) << double(stats.frames) / elapsed << " width=" << stats.width
            << " height=" << stats.height << " regions=" << stats.regions << " dropped=" << stats.dropped
            << std::endl;
  if (stats.frames == 0) return failure("stream", "no frames arrived");
  return kExitOk;
}

const CliCommandRegistration registration({"stream", "PATH [--seconds S]",
                                           "counts the frames the camera delivers for S seconds (default 5)",
                                           runStream});

}  // namespace
