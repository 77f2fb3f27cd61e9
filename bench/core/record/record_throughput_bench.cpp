// Recording throughput: synthetic 3360 x 480 GRAY8 frames (the stitched
// panorama's size) offered to the recorder at 60 per second for 30 seconds,
// as the live screen does, next to dd writing the same bytes with direct I/O
// to the same directory in the same run. Prints frames dropped (goal 0),
// sustained MB/s until the last pixel is on disk, the main thread's cost per
// frame, dd's MB/s (run before and after the recording; the disk of a shared
// machine varies) and the ratio to their mean (goal at least 80% of dd when
// frames are offered faster than the disk takes them, e.g. --fps 1000).
//
//   bench_record_throughput [--seconds S] [--fps F] [--width W] [--height H] [--dir D]

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_options.h"
#include "core/async/log.h"
#include "core/async/main_tick.h"
#include "core/async/scheduler.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  double seconds = 30;
  double fps = 60;
  int width = 3360;
  int height = 480;
  std::string dir;
};

Options parse(int argc, char** argv) {
  const BenchOptions args(argc, argv);
  Options o;
  o.seconds = args.real("--seconds", o.seconds);
  o.fps = args.real("--fps", o.fps);
  o.width = args.integer("--width", o.width);
  o.height = args.integer("--height", o.height);
  o.dir = args.text("--dir", o.dir);
  return o;
}

// dd writing `blocks` blocks of `blockBytes` with O_DIRECT; MB/s.
double ddRate(const std::string& dir, std::int64_t blockBytes, std::int64_t blocks) {
  const std::string out = dir + "/dd-reference.bin";
  const std::string cmd = "dd if=/dev/zero of='" + out + "' bs=" + std::to_string(blockBytes) +
                          " count=" + std::to_string(blocks) + " oflag=direct conv=fsync status=none";
  const auto start = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double s = secondsOf(Clock::now() - start);
  std::filesystem::remove(out);
  if (rc != 0) return 0;
  return double(blockBytes) * double(blocks) / 1048576.0 / s;
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  const Options o = parse(argc, argv);
  if (o.fps <= 0 || o.seconds <= 0 || o.width <= 0 || o.height <= 0) {
    std::fprintf(stderr, "bench_record_throughput: --fps, --seconds, --width and --height must be positive\n");
    return 1;
  }
  std::string dir = o.dir;
  if (dir.empty()) {
    char templ[] = "/tmp/lumaro-record-bench-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  recordMainThread();
  setRecordingsDir(dir);
  std::freopen("/dev/null", "w", stderr);  // the recorder's once-per-second lines

  RecordImpl recorder;
  auto source = makeValueFuture<ImageFrame>();
  RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>("pano"));
  track->setSource(source);
  track->setOwner(&recorder);

  ImageFrame frame;
  frame.source = "bench";
  frame.image = Image::create(GRAY8, o.width, o.height);
  const std::int64_t pixelBytes = std::int64_t(frame.image.height()) * frame.image.stride(0);
  for (std::int64_t i = 0; i < pixelBytes; ++i) frame.image.plane(0)[i] = std::uint8_t(i * 7);

  const std::int64_t blockBytes = (pixelBytes + 16383) / 16384 * 16384;
  const auto expected = std::int64_t(o.fps * o.seconds);
  const double ddBefore = ddRate(dir, blockBytes, expected);

  const UID take = recorder.start("throughput");
  RecordImpl::startStatistics(take);
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / o.fps));
  std::vector<double> cost;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  auto next = start;
  for (std::int64_t i = 0; Clock::now() < end; ++i) {
    frame.timestamp = i * 16666667 + 1;
    frame.index = std::int32_t(i);
    const auto t0 = Clock::now();
    source.set(frame);
    cost.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    runMainTick();
    next += period;
    std::this_thread::sleep_until(next);
  }
  const RecordStats stats = takeStatistics(take);
  recorder.stop();
  while (openTrackFileCount() > 0) {
    runMainTick();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double elapsed = secondsOf(Clock::now() - start);
  RecordImpl::stopStatistics(take);

  const std::int64_t offered = std::int64_t(cost.size());
  const std::int64_t stored = offered - stats.drops;
  const double mbps = double(stored) * double(pixelBytes) / 1048576.0 / elapsed;
  const double diskMBps = double(stored) * double(blockBytes) / 1048576.0 / elapsed;
  std::sort(cost.begin(), cost.end());
  double mean = 0;
  for (double c : cost) mean += c;
  mean /= double(cost.size());
  const double ddAfter = ddRate(dir, blockBytes, expected);
  const double dd = (ddBefore + ddAfter) / 2;

  std::printf("frames %dx%d GRAY8, %.0f per second asked, %.1f s\n", o.width, o.height, o.fps, o.seconds);
  std::printf("offered %lld  stored %lld  dropped %d\n", static_cast<long long>(offered),
              static_cast<long long>(stored), stats.drops);
  std::printf("recorder  %.1f MB/s of pixels (%.1f MB/s on disk, until the last write is done)\n", mbps, diskMBps);
  std::printf("dd        %.1f MB/s before, %.1f MB/s after (oflag=direct, %lld blocks of %lld bytes, same directory)\n",
              ddBefore, ddAfter, static_cast<long long>(expected), static_cast<long long>(blockBytes));
  std::printf("ratio     %.0f%% of dd's mean\n", dd > 0 ? 100.0 * diskMBps / dd : 0.0);
  std::printf("main thread per frame: median %.0f us, mean %.0f us, worst %.0f us\n", cost[cost.size() / 2], mean,
              cost.back());
  if (o.dir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
