// Export memory with very large frames: a take of N frames of S x S grey
// pixels (default 6 frames of 16384 x 16384, 256 MB each) whose pixels are
// on disk, exported by the built lumaro-cli as JPG and PNG; the figure is the
// peak resident memory of the export process (the kernel's accounting of
// the finished child), next to the reference measured in the same run: the
// same export of a take of one such frame. The run holds at most 1 GB of
// pixels and files in flight whatever the frame size, so the peak stays near
// the reference plus that bound, however many frames the take has (before
// the bound, 40 such frames peaked at 5.9 GB).
//
//   bench_export_memory [--frames N] [--side S] [--formats JPG,PNG] [--dir D]
//
// The takes go to a temporary home below D (default $TMPDIR or /tmp), which
// needs about (N + 1) x S x S bytes free; it is removed at the end.

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_options.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/async/tick_loop.h"
#include "core/async/uid.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"

extern char** environ;

namespace {

// A grey picture with content for the encoders to work on: gradients and a
// little pseudo-random texture.
ImageFrame bigFrame(int side, int seed) {
  ImageFrame f;
  f.source = "bench";
  f.timestamp = std::int64_t(seed) * 16666667;
  f.index = seed;
  f.image = Image::create(GRAY8, side, side);
  std::uint32_t noise = 2463534242u + std::uint32_t(seed);
  for (int y = 0; y < side; ++y) {
    std::uint8_t* row = f.image.plane(0) + std::size_t(y) * std::size_t(f.image.stride(0));
    for (int x = 0; x < side; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      row[x] = std::uint8_t((x / 64 + y / 64 + seed * 16) + (noise & 15));
    }
  }
  return f;
}

// Records a take of `frames` frames, one at a time (each on disk before the
// next is made); its UID text.
std::string writeTake(const std::string& name, int frames, int side) {
  RecordTrackInfo info;
  info.take_uid = UID::create();
  info.take_name = name;
  info.data_type = "imagef";
  info.track_type = "images";
  info.track_uid = UID::fromText(info.take_uid.toString() + "track");
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup(kRawFormat, "imagef");
  if (!ops || !ops->open(info, true)) return std::string();
  auto* images = static_cast<ImageRecordOps*>(ops.get());
  for (int i = 1; i <= frames; ++i) {
    images->write(std::int64_t(i) * 16666667, bigFrame(side, i));
    runTicksUntil([&] { return images->pendingWrites() == 0; }, std::numeric_limits<int>::max());
  }
  ops.reset();
  runTicksUntil([] { return openTrackFileCount() == 0; }, std::numeric_limits<int>::max());
  return info.take_uid.toString();
}

struct Run {
  bool ok = false;
  double peakMB = 0;
  std::string summary;
};

// lumaro-cli export TAKE --format F --out DIR, its peak resident memory.
Run exportPeak(const std::string& take, const std::string& format, const std::string& out) {
  Run r;
  const std::string cli = LUMARO_CLI;
  std::vector<std::string> args = {cli, "export", take, "--format", format, "--out", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = out + ".log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen(log.c_str(), "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.ok = true;
  r.peakMB = double(usage.ru_maxrss) / 1024.0;
  std::ifstream in(log);
  std::getline(in, r.summary);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  recordMainThread();
  const BenchOptions options(argc, argv);
  const int frames = options.integer("--frames", 6);
  const int side = options.integer("--side", 16384);
  const char* tmp = ::getenv("TMPDIR");
  std::string home = options.text("--dir", tmp && *tmp ? tmp : "/tmp") + "/lumaro-export-memory-XXXXXX";
  if (!::mkdtemp(home.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("ARDIX_SIMCAM", "", 1);
  const std::string recordings = home + "/Documents/Ardix/Recordings";
  std::filesystem::create_directories(recordings);
  setRecordingsDir(recordings);

  std::printf("writing takes of 1 and %d frames of %d x %d (%.0f MB each) ...\n", frames, side, side,
              double(side) * side / 1048576.0);
  std::fflush(stdout);
  const std::string one = writeTake("One frame", 1, side);
  const std::string many = writeTake("Many frames", frames, side);
  int failed = one.empty() || many.empty() ? 1 : 0;

  std::stringstream formats(options.text("--formats", "JPG,PNG"));
  std::string format;
  while (!failed && std::getline(formats, format, ',')) {
    const Run reference = exportPeak(one, format, home + "/out-one-" + format);
    const Run measured = exportPeak(many, format, home + "/out-many-" + format);
    if (!reference.ok || !measured.ok) {
      std::printf("%s: an export failed\n", format.c_str());
      failed = 1;
      break;
    }
    std::printf("%s: peak resident memory %.0f MB for %d frames, reference (1 frame) %.0f MB, ratio %.2f; "
                "above the reference %.0f MB (bound: 1024 MB of pixels and files in flight)\n",
                format.c_str(), measured.peakMB, frames, reference.peakMB, measured.peakMB / reference.peakMB,
                measured.peakMB - reference.peakMB);
    std::printf("  %s\n", measured.summary.c_str());
    std::fflush(stdout);
    std::filesystem::remove_all(home + "/out-one-" + format);
    std::filesystem::remove_all(home + "/out-many-" + format);
  }
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  return failed;
}
