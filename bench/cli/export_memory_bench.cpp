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
// With --long L, a long take instead: L frames (216000 is an hour at 60 per
// second) of a small picture (--long-side, default 128: one pixel block a
// frame), exported as MP4 by lumaro-cli on a pseudo-terminal, so that it
// draws its progress bar with the time left. Figures: the peak resident
// memory against the same export of a take of L/100 frames (memory that
// grows with the length of a take shows as a ratio above 1), and the time
// left the bar showed after the first minute (--eta-at seconds), and every
// ten seconds after it while at least --eta-floor seconds remained, against
// the time the export then really took.
//
//   bench_export_memory [--frames N] [--side S] [--formats JPG,PNG] [--dir D]
//   bench_export_memory --long L [--long-side S] [--eta-at T] [--eta-floor F] [--dir D]
//
// The takes go to a temporary home below D (default $TMPDIR or /tmp), which
// needs about (N + 1) x S x S bytes free (with --long, L x 16 KB); it is
// removed at the end.

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <regex>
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

// Records a take of `frames` frames; its UID text. At most `pending` frames
// wait for the disk at a time (1: each is on disk before the next is made).
std::string writeTake(const std::string& name, int frames, int side, int pending = 1) {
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
    runTicksUntil([&] { return images->pendingWrites() < pending; }, std::numeric_limits<int>::max());
  }
  runTicksUntil([&] { return images->pendingWrites() == 0; }, std::numeric_limits<int>::max());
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

using Clock = std::chrono::steady_clock;

// What the progress bar said at a moment of the run.
struct BarSample {
  double at = 0;        // seconds after the start
  double left = -1;     // the time left it showed, -1 for none
  std::int64_t done = 0;
  std::int64_t total = 0;
};

struct LongRun {
  bool ok = false;
  double peakMB = 0;
  double seconds = 0;  // start to the last frame handed on (the bar full)
  std::vector<BarSample> bar;
  std::string summary;
};

// Seconds in "About 1 h 2 min left", "About 3 min 4 s left", "About 5 s left".
double parseLeft(const std::string& text) {
  static const std::regex about(R"(About (?:(\d+) h )?(?:(\d+) min )?(?:(\d+) s )?left)");
  std::smatch m;
  if (!std::regex_search(text, m, about)) return -1;
  double s = 0;
  if (m[1].matched) s += 3600 * std::stod(m[1]);
  if (m[2].matched) s += 60 * std::stod(m[2]);
  if (m[3].matched) s += std::stod(m[3]);
  return s;
}

// lumaro-cli export TAKE --format MP4 with its standard error on a
// pseudo-terminal: every redraw of the bar, timed, and the peak memory.
LongRun exportOnTerminal(const std::string& take, const std::string& out) {
  LongRun r;
  const std::string cli = LUMARO_CLI;
  std::vector<std::string> args = {cli, "export", take, "--format", "MP4", "--out", out};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string log = out + ".log";
  const auto start = Clock::now();
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::freopen(log.c_str(), "w", stdout);
    ::execve(argv[0], argv.data(), environ);
    _exit(127);
  }
  if (pid < 0) return r;
  std::string pending;
  static const std::regex counts(R"(\] (\d+)/(\d+))");
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    const double at = std::chrono::duration<double>(Clock::now() - start).count();
    pending.append(buffer, std::size_t(n));
    std::size_t cut;
    while ((cut = pending.find_first_of("\r\n", 1)) != std::string::npos) {
      const std::string line = pending.substr(0, cut);
      pending.erase(0, cut);
      std::smatch m;
      if (!std::regex_search(line, m, counts)) continue;
      BarSample b;
      b.at = at;
      b.done = std::stoll(m[1]);
      b.total = std::stoll(m[2]);
      b.left = parseLeft(line);
      r.bar.push_back(b);
    }
  }
  ::close(master);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return r;
  r.peakMB = double(usage.ru_maxrss) / 1024.0;
  for (const BarSample& b : r.bar)
    if (b.total > 0 && b.done >= b.total) {
      r.seconds = b.at;
      break;
    }
  std::ifstream in(log);
  std::getline(in, r.summary);
  r.ok = r.seconds > 0;
  return r;
}

// The long take: memory against a take of a hundredth of its length, and
// the time left shown against the time taken.
int runLong(const BenchOptions& options, const std::string& home) {
  const int frames = options.integer("--long", 216000);
  const int side = options.integer("--long-side", 128);
  const double etaAt = options.real("--eta-at", 60);
  const double etaFloor = options.real("--eta-floor", 30);
  const int shortFrames = std::max(1, frames / 100);
  std::printf("writing takes of %d and %d frames of %d x %d ...\n", frames, shortFrames, side, side);
  std::fflush(stdout);
  const auto writeStart = Clock::now();
  const std::string longTake = writeTake("Long take", frames, side, 256);
  const std::string shortTake = writeTake("Short take", shortFrames, side, 256);
  if (longTake.empty() || shortTake.empty()) return 1;
  std::printf("  written in %.0f s\n", std::chrono::duration<double>(Clock::now() - writeStart).count());
  std::fflush(stdout);

  const LongRun reference = exportOnTerminal(shortTake, home + "/out-short");
  const LongRun measured = exportOnTerminal(longTake, home + "/out-long");
  if (!reference.ok || !measured.ok) {
    std::printf("MP4: an export failed\n");
    return 1;
  }
  std::printf("MP4: peak resident memory %.0f MB for %d frames, reference (%d frames) %.0f MB, ratio %.2f "
              "(goal: below 500 MB)\n",
              measured.peakMB, frames, shortFrames, reference.peakMB, measured.peakMB / reference.peakMB);
  std::printf("  %s\n  exported in %.1f s (%.0f frames/s)\n", measured.summary.c_str(), measured.seconds,
              frames / measured.seconds);
  // How the rate went: frames done every ten seconds.
  std::printf("  frames done every 10 s:");
  double mark = 10;
  for (const BarSample& b : measured.bar)
    if (b.at >= mark) {
      std::printf(" %lld", static_cast<long long>(b.done));
      mark += 10;
    }
  std::printf("\n");
  // The time left shown at etaAt, then every ten seconds while etaFloor or
  // more remained, against the time that really remained.
  double worst = 0, atFirst = -1, shownFirst = -1;
  int checked = 0;
  double next = etaAt;
  for (const BarSample& b : measured.bar) {
    if (b.at < next || b.left < 0) continue;
    const double remained = measured.seconds - b.at;
    if (remained < etaFloor) break;
    const double error = std::fabs(b.left - remained) / remained;
    if (atFirst < 0) {
      atFirst = b.at;
      shownFirst = b.left;
    }
    worst = std::max(worst, error);
    ++checked;
    next = b.at + 10;
  }
  if (checked == 0) {
    std::printf("time left: the export was too short to check after %.0f s\n", etaAt);
    return 1;
  }
  std::printf("time left: at %.1f s the bar showed %.0f s, %.1f s remained (error %.1f%%); worst of %d checks "
              "every 10 s while %.0f s or more remained: %.1f%% (goal: within 10%%)\n",
              atFirst, shownFirst, measured.seconds - atFirst,
              100.0 * std::fabs(shownFirst - (measured.seconds - atFirst)) / (measured.seconds - atFirst), checked,
              etaFloor, 100.0 * worst);
  return worst <= 0.10 && measured.peakMB < 500 ? 0 : 3;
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
  if (options.integer("--long", 0) > 0) {
    const int status = runLong(options, home);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return status;
  }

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
