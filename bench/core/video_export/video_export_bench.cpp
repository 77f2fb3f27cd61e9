// Video export throughput: two takes of 300 frames of 3360 x 460 (the
// stitched panorama's size) cut from a real photograph and shifted a little
// per frame, one grey and one a colour camera's mosaic, are exported through
// the whole pipeline (driver, source reading the take, exporter, encoder
// thread, file) as MP4 (H.264) and MKV (FFV1), the colour take with colour as
// displayed (the CPU stage). Next to them, in the same run, the PNG export of
// the same takes (eight encoding threads): the reference. Rounds alternate
// the formats so that load from elsewhere on a shared machine hits all
// alike; prints each round and the median of the rounds in frames per
// second, with the ratio to PNG, and the processor time each spends per
// frame (every thread counted): on a machine shared with other work the
// wall-clock rate is bounded by the cores left over, while the number of
// cores over the processor time per frame says what idle cores would give.
// Goal: MP4 of the grey take at least 60 frames per second (faster than the
// camera records).
//
//   bench_video_export [--frames N] [--width W] [--height H] [--rounds R] [--dir D]
//                      [--cases "grey MKV,colour PNG"]
//
// --cases runs only the cases named (to profile one); a case whose reference
// did not run shows no ratio.

#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_options.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/async/tick_loop.h"
#include "core/export/color_export.h"
#include "core/export/record_export_driver.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

using Clock = std::chrono::steady_clock;
// Ticks like the command-line tool's export.
void tickUntil(const std::function<bool()>& done) {
  if (!done()) runTicksUntil(done, std::numeric_limits<int>::max(), TickPace::OnResults);
}

// Writes the take: frame i is the photograph rolled 8 i pixels to the left,
// grey or as the colour camera's mosaic.
RecordTrackInfo recordTake(const std::string& name, int count, int width, int height, bool colour) {
  cv::Mat rgb = loadTestPhoto(width, height);
  if (rgb.empty()) rgb = cv::Mat(height, width, CV_8UC3, cv::Scalar(90, 120, 150));
  cv::Mat grey;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  RecordTrackInfo info;
  info.take_uid = UID::create();
  info.track_uid = UID::create();
  info.take_name = name;
  info.track_name = "pano";
  info.data_type = "imagef";
  info.track_type = "images";
  info.format = kRawFormat;
  ImageRecordOps ops(kRawFormat);
  if (!ops.open(info, true)) return info;
  for (int i = 0; i < count; ++i) {
    const cv::Mat rolled = rolledLeft(colour ? rgb : grey, 8 * i);
    ImageFrame f;
    f.source = colour ? "vexa5u3mt9v022:BENCH1" : "vexa5u3mt9v022:BENCH2";
    f.timestamp = 1000000000 + std::int64_t(i) * 16666667;
    f.index = i;
    f.image = colour ? bayerMosaic(rolled) : Image::wrap(GRAY8, width, height, int(rolled.step[0]), rolled.data, true);
    ops.write(f.timestamp, f);
    tickUntil([&] { return ops.pendingWrites() < 4; });
  }
  info = ops.info();
  return info;
}

// Processor time of the whole process (every thread), seconds.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Frames per second of one export run; `cpuPerFrame` the processor seconds
// it spent per frame.
double exportRun(const RecordTrackInfo& track, const std::string& format, bool colour, const std::string& dir,
                 double& cpuPerFrame) {
  RecordExportParams params;
  if (colour) putExportColorParams(params, ColorParams{});
  const auto t0 = Clock::now();
  const double cpu0 = cpuSeconds();
  auto target = std::make_shared<RecordExportTarget>(dir);
  auto driver = std::make_unique<RecordExportDriver>(std::vector<RecordTrackInfo>{track}, format, target, params);
  tickUntil([&] { return driver->finished().value(); });
  const std::int64_t frames = driver->progress().value();
  driver.reset();
  target.reset();  // waits for the last writes
  const double seconds = secondsOf(Clock::now() - t0);
  cpuPerFrame = frames > 0 ? (cpuSeconds() - cpu0) / double(frames) : 0;
  std::filesystem::remove_all(dir);
  return double(frames) / seconds;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  const BenchOptions args(argc, argv);
  const int frames = args.integer("--frames", 300), width = args.integer("--width", 3360),
            height = args.integer("--height", 460), rounds = args.integer("--rounds", 3);
  std::string dir = args.text("--dir", "");
  if (frames <= 0 || width <= 0 || height <= 0 || rounds <= 0) {
    std::fprintf(stderr, "bench_video_export: --frames, --width, --height and --rounds must be positive\n");
    return 1;
  }
  const bool ownDir = dir.empty();
  if (ownDir) {
    char templ[] = "/tmp/lumaro-video-bench-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  recordMainThread();
  setRecordingsDir(dir + "/recordings");
  if (!std::getenv("BENCH_VERBOSE")) std::freopen("/dev/null", "w", stderr);  // the recorder's lines

  const RecordTrackInfo grey = recordTake("Video bench grey", frames, width, height, false);
  const RecordTrackInfo colour = recordTake("Video bench colour", frames, width, height, true);
  tickUntil([] { return openTrackFileCount() == 0; });
  std::printf("takes: %d frames of %d x %d, grey and a colour mosaic (%s); %u processors\n", frames, width, height,
              dir.c_str(), std::thread::hardware_concurrency());

  struct Case {
    const char* name;
    const RecordTrackInfo* track;
    const char* format;
    bool colour;
  };
  const Case cases[] = {
      {"grey PNG", &grey, "PNG", false},     {"grey MP4", &grey, "MP4", false},
      {"grey MKV", &grey, "MKV", false},     {"colour PNG", &colour, "PNG", true},
      {"colour MP4", &colour, "MP4", true}, {"colour MKV", &colour, "MKV", true},
  };
  const std::string only = args.text("--cases", "");
  const auto chosen = [&](const Case& c) {
    return only.empty() || ("," + only + ",").find(std::string(",") + c.name + ",") != std::string::npos;
  };
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::map<std::string, std::vector<double>> fps, cpu;
  for (int round = 1; round <= rounds; ++round)
    for (const Case& c : cases) {
      if (!chosen(c)) continue;
      double perFrame = 0;
      const double f = exportRun(*c.track, c.format, c.colour, dir + "/out", perFrame);
      fps[c.name].push_back(f);
      cpu[c.name].push_back(perFrame);
      std::printf("round %d: %-10s %6.1f frames/s, %6.2f ms processor time per frame\n", round, c.name, f,
                  1000 * perFrame);
      std::fflush(stdout);
    }
  std::printf("median of %d rounds: frames per second (ratio to PNG of the same take), processor time per frame, "
              "and what %u idle cores would give at that time per frame:\n",
              rounds, cores);
  // The median of a case, 0 when it did not run.
  const auto rate = [&](const char* name) { return median(fps[name]); };
  const auto ratio = [&](double value, double reference) { return reference > 0 ? value / reference : 0.0; };
  for (const Case& c : cases) {
    if (!chosen(c)) continue;
    const double perFrame = median(cpu[c.name]);
    std::printf("  %-10s %6.1f (%.2fx)  %6.2f ms  %6.1f frames/s\n", c.name, rate(c.name),
                ratio(rate(c.name), rate(c.colour ? "colour PNG" : "grey PNG")), 1000 * perFrame,
                perFrame > 0 ? cores / perFrame : 0);
  }
  std::printf("grey MP4: %.1f frames/s, goal at least 60 (the camera's rate)\n", rate("grey MP4"));
  std::printf("colour PNG: %.2fx grey PNG, goal at least 0.6\n", ratio(rate("colour PNG"), rate("grey PNG")));
  std::printf("grey MKV: %.2fx grey PNG, goal at least 1.0; colour MKV: %.1f frames/s, goal at least 30\n",
              ratio(rate("grey MKV"), rate("grey PNG")), rate("colour MKV"));
  if (ownDir) std::filesystem::remove_all(dir);
  return 0;
}
