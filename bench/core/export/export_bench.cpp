// Export throughput: a take of 300 GRAY8 frames of 3360 x 480 (the stitched
// panorama's size, cut from a real photograph and shifted a little per
// frame, so the encoders see natural content) is recorded, then exported to
// PNG and to JPEG through the whole pipeline (driver, source reading the
// take, eight encoding threads, target writing through the file I/O
// service), ticking like the command-line tool. Next to each, in the same
// run, a single-threaded loop of cv::imwrite writes the same frames to the
// same disk. Prints frames per second of both, their ratio (goal: at least
// 1.7 on a 2-core machine), the processor time each spends per frame (on a
// machine shared with other work the speed-up is bounded by the cores left
// over; twice the single thread's time per frame over the pipeline's says
// what two idle cores give) and the peak resident memory after each phase
// (getrusage ru_maxrss, which only grows). A third figure, the gain of the
// same encodings in memory from one thread to one per core, shows what the
// machine itself allows.
//
//   bench_export [--frames N] [--width W] [--height H] [--tick-ms T] [--rounds R] [--dir D]
//                [--formats PNG,JPG]

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_options.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/async/tick_loop.h"
#include "core/export/record_export_driver.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int frames = 300;
  int width = 3360;
  int height = 480;
  int tickMs = 10;
  int rounds = 3;
  std::string dir;
  std::vector<std::string> formats{"PNG", "JPG"};
};

Options parse(int argc, char** argv) {
  const BenchOptions args(argc, argv);
  Options o;
  o.frames = args.integer("--frames", o.frames);
  o.width = args.integer("--width", o.width);
  o.height = args.integer("--height", o.height);
  o.tickMs = args.integer("--tick-ms", o.tickMs);
  o.rounds = args.integer("--rounds", o.rounds);
  o.dir = args.text("--dir", o.dir);
  const std::string formats = args.text("--formats", "");
  if (!formats.empty()) {
    o.formats.clear();
    std::size_t from = 0;
    while (from <= formats.size()) {
      const std::size_t comma = std::min(formats.find(',', from), formats.size());
      o.formats.push_back(formats.substr(from, comma - from));
      from = comma + 1;
    }
  }
  return o;
}

// Processor time of the whole process (every thread), seconds.
double cpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long peakMB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// Frame i: the grey photograph rolled 8 i pixels to the left.
class Frames {
 public:
  Frames(int width, int height) {
    cv::Mat rgb = loadTestPhoto(width, height);
    if (rgb.empty()) rgb = cv::Mat(height, width, CV_8UC3, cv::Scalar(90, 120, 150));
    cv::cvtColor(rgb, grey_, cv::COLOR_RGB2GRAY);
  }
  cv::Mat at(int i) const {
    const int shift = (8 * i) % grey_.cols;
    if (shift == 0) return grey_.clone();
    cv::Mat out;
    cv::hconcat(grey_.colRange(shift, grey_.cols), grey_.colRange(0, shift), out);
    return out;
  }
  ImageFrame frame(int i) const {
    const cv::Mat m = at(i);
    ImageFrame f;
    f.source = "bench";
    f.image = Image::wrap(GRAY8, m.cols, m.rows, int(m.step[0]), m.data, true);
    f.timestamp = std::int64_t(i) * 16666667 + 1;
    f.index = i;
    return f;
  }

 private:
  cv::Mat grey_;
};

// Ticks like the command-line tool's export: a step every `tickMs`, and at
// once when a worker hands a result over.
void tickUntil(const std::function<bool()>& done, int tickMs) {
  if (!done()) runTicksUntil(done, std::numeric_limits<int>::max(), TickPace::OnResults, tickMs);
}

// Records the take, keeping only a few frames in flight; returns its track.
RecordTrackInfo recordTake(const Frames& frames, int count) {
  RecordImpl recorder;
  auto source = makeValueFuture<ImageFrame>();
  RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>("pano"));
  track->setSource(source);
  track->setOwner(&recorder);
  recorder.start("Export bench");
  auto* ops = static_cast<ImageRecordOps*>(track->ops());
  const RecordTrackInfo info = ops->info();
  for (int i = 0; i < count; ++i) {
    source.set(frames.frame(i));
    tickUntil([&] { return ops->pendingWrites() < 4; }, 1);
  }
  recorder.stop();
  tickUntil([] { return openTrackFileCount() == 0; }, 1);
  return info;
}

double imwriteLoop(const Frames& frames, int count, const std::string& dir, const std::string& ext,
                   double& cpuPerFrame) {
  std::filesystem::create_directories(dir);
  Clock::duration spent{};
  double cpu = 0;
  for (int i = 0; i < count; ++i) {
    const cv::Mat m = frames.at(i);  // made outside the timing
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds(RUSAGE_THREAD);
    cv::imwrite(dir + "/" + std::to_string(i) + ext, m);
    cpu += cpuSeconds(RUSAGE_THREAD) - c0;
    spent += Clock::now() - t0;
  }
  cpuPerFrame = cpu / count;
  return count / secondsOf(spent);
}

// Frames per second of the same encodings with nothing around them (no take
// to read, no files) on `threads` threads. Its gain from one thread to one
// per core is the machine's own ceiling: on a shared or virtual machine two
// busy cores rarely give twice one busy core.
double memoryEncodeLoop(const Frames& frames, int count, const std::string& ext, int threads) {
  constexpr int kDistinct = 16;
  std::vector<cv::Mat> made;
  for (int i = 0; i < std::min(count, kDistinct); ++i) made.push_back(frames.at(i));
  std::vector<std::thread> workers;
  const auto t0 = Clock::now();
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      std::vector<unsigned char> bytes;
      for (int i = t; i < count; i += threads) cv::imencode(ext, made[std::size_t(i) % made.size()], bytes);
    });
  for (std::thread& w : workers) w.join();
  return count / secondsOf(Clock::now() - t0);
}

double pipeline(const RecordTrackInfo& track, const std::string& format, const std::string& dir, int tickMs,
                std::int64_t& files, double& cores, double& mainThread, double& cpuPerFrame) {
  const auto t0 = Clock::now();
  const double cpu0 = cpuSeconds();
  const double main0 = cpuSeconds(RUSAGE_THREAD);
  auto target = std::make_shared<RecordExportTarget>(dir);
  auto driver = std::make_unique<RecordExportDriver>(std::vector<RecordTrackInfo>{track}, format, target);
  tickUntil([&] { return driver->finished().value(); }, tickMs);
  const std::int64_t frames = driver->progress().value();
  driver.reset();
  target.reset();  // waits for the last writes
  const double elapsed = secondsOf(Clock::now() - t0);
  cores = (cpuSeconds() - cpu0) / elapsed;
  cpuPerFrame = frames > 0 ? (cpuSeconds() - cpu0) / double(frames) : 0;
  mainThread = (cpuSeconds(RUSAGE_THREAD) - main0) / elapsed;
  files = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) ++files;
  return double(frames) / elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  const Options o = parse(argc, argv);
  if (o.frames <= 0 || o.width <= 0 || o.height <= 0 || o.tickMs <= 0 || o.rounds <= 0) {
    std::fprintf(stderr, "bench_export: --frames, --width, --height, --tick-ms and --rounds must be positive\n");
    return 1;
  }
  for (const std::string& format : o.formats) {
    if (format != "PNG" && format != "JPG") {
      std::fprintf(stderr, "bench_export: --formats lists PNG and JPG, separated by commas\n");
      return 1;
    }
  }
  std::string dir = o.dir;
  if (dir.empty()) {
    char templ[] = "/tmp/lumaro-export-bench-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  recordMainThread();
  setRecordingsDir(dir + "/recordings");
  if (!std::getenv("BENCH_VERBOSE")) std::freopen("/dev/null", "w", stderr);  // the recorder's once-per-second lines

  const Frames frames(o.width, o.height);
  const RecordTrackInfo track = recordTake(frames, o.frames);
  std::printf("take: %d frames of %d x %d GRAY8 (%s); peak memory after recording %ld MB\n", o.frames, o.width,
              o.height, dir.c_str(), peakMB());

  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  // Rounds alternate the two, so that load from elsewhere on a shared
  // machine hits both alike; the best round of each is compared.
  for (const std::string& format : o.formats) {
    const std::string ext = format == "PNG" ? ".png" : ".jpg";
    double bestReference = 0, bestPipeline = 0, bestEfficiency = 0, bestScaling = 0;
    for (int round = 1; round <= o.rounds; ++round) {
      const std::string refDir = dir + "/imwrite-" + format, outDir = dir + "/pipeline-" + format;
      double referenceCpu = 0, pipelineCpu = 0;
      const double reference = imwriteLoop(frames, o.frames, refDir, ext, referenceCpu);
      const long referencePeak = peakMB();
      const double scaling =
          memoryEncodeLoop(frames, o.frames, ext, cores) / memoryEncodeLoop(frames, o.frames, ext, 1);
      std::int64_t files = 0;
      double busy = 0, mainThread = 0;
      const double fps = pipeline(track, format, outDir, o.tickMs, files, busy, mainThread, pipelineCpu);
      std::printf("%s round %d: pipeline %.1f frames/s (%lld files, %.2f cores busy, main thread %.2f, "
                  "%.2f ms processor time per frame, peak memory %ld MB); single-threaded imwrite %.1f frames/s "
                  "(%.2f ms per frame, peak memory %ld MB); in-memory encoding %.2fx faster on %d threads than on one\n",
                  format.c_str(), round, fps, (long long)files, busy, mainThread, 1000 * pipelineCpu, peakMB(),
                  reference, 1000 * referenceCpu, referencePeak, scaling, cores);
      std::fflush(stdout);
      // What two idle cores would give: twice the single thread's processor
      // time per frame over the pipeline's (every thread counted).
      bestEfficiency = std::max(bestEfficiency, 2 * referenceCpu / pipelineCpu);
      bestReference = std::max(bestReference, reference);
      bestPipeline = std::max(bestPipeline, fps);
      bestScaling = std::max(bestScaling, scaling);
      std::filesystem::remove_all(refDir);
      std::filesystem::remove_all(outDir);
    }
    std::printf("%s best: pipeline %.1f frames/s, single-threaded imwrite %.1f frames/s: %.2fx (goal 1.7x); "
                "by processor time per frame, two idle cores would give %.2fx; the machine's own ceiling "
                "(in-memory encoding on %d threads over one) %.2fx\n",
                format.c_str(), bestPipeline, bestReference, bestPipeline / bestReference, bestEfficiency, cores,
                bestScaling);
    std::fflush(stdout);
  }
  std::printf("peak memory of the whole run: %ld MB\n", peakMB());
  if (o.dir.empty()) std::filesystem::remove_all(dir);
  return 0;
}
