// The main thread's cost per frame of the live display chain with the
// exposure instruments on (histogram panel fed with the raw frames, the
// clipping overlay on the picture) against the same chain with them off, in
// the same run. Frames arrive at the camera's 60 a second: a 3360 x 480
// Bayer mosaic for the picture and its five 752 x 480 sensor pictures for
// the panel. Each frame's time runs from its arrival until the main thread
// is free again: posts drained, colour stage, upload, draw and glFinish,
// the panel's repaint. Run under a (virtual) X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/.../bench/qt/screens/bench_exposure_instruments

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "bench/support/reference_reporter.h"
#include "core/async/function_future.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/async/main_wake.h"
#include "core/async/value_future.h"
#include "core/gl/color_stage.h"
#include "core/gl/texture_futures.h"
#include "core/pano/sensor_stats_stage.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/complex_image_render.h"
#include "qt/screens/histogram_panel.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

constexpr int kWidth = 3360;
constexpr int kHeight = 480;
constexpr int kSensorWidth = 752;
// Where each sensor's picture starts in the panorama (the simulated
// camera's overlaps: 96, 112, 88, 104).
constexpr int kSensorX[5] = {0, 656, 1296, 1960, 2608};
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
constexpr int kFrames = 240;

struct Chain {
  Canvas3D canvas;
  HistogramPanel panel;
  ValueFuture_<ImageFrame> stitched = makeValueFuture<ImageFrame>();
  ValueFuture_<ImageFrame> raw = makeValueFuture<ImageFrame>();
  ValueFuture_<bool> on = makeValueFuture(false);
  SensorStatsStage stage;
  BlendSettings settings;
  FutureHandle follower;
  FutureHandle shown;
  Image mosaic;
  Image sensors;
  int index = 0;

  Chain() {
    canvas.resize(1000, 600);
    canvas.show();
    panel.show();
    if (!QTest::qWaitForWindowExposed(&canvas)) std::fprintf(stderr, "the canvas window was not exposed\n");
    const int view = canvas.addView();
    canvas.setViewport(view, 0, 0, 1, 1);
    canvas.addNavigator(view);
    ColorSettingsFutures s{makeValueFuture(false), makeValueFuture(0),    makeValueFuture(1000),
                           makeValueFuture(1000),  makeValueFuture(1000), makeValueFuture(1000),
                           makeValueFuture(1000)};
    canvas.addDelegate(view,
                       imageRenderFuture(rgbTextureFuture(frameTextureFuture(colorStageFuture(stitched, s))), on));
    // As the live screen wires them: raw frames go to the stage while the
    // panel is on, its results to the panel.
    settings.colour = true;
    settings.overlap = {96, 112, 88, 104};
    follower = functionFuture({raw}, [this] {
      if (on.value()) stage.offer(raw.value(), settings, HistogramMode::BayerChannels);
    }, false);
    const Future_<FrameStats> stats = stage.stats();
    shown = functionFuture({stats}, [this, stats] {
      if (stats.isReady()) panel.showStats(stats.value());
    }, false);
  }

  void makeFrames(const Image& m) {
    mosaic = m;
    ImageRegions regions;
    for (int k = 0; k < 5; ++k) regions.push_back(ImageRegion{0, k * kHeight, kSensorWidth, kHeight});
    sensors = Image::create(GRAY8, kSensorWidth, 5 * kHeight, regions);
    for (int k = 0; k < 5; ++k)
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(sensors.plane(0) + std::size_t(k * kHeight + y) * sensors.stride(0),
                    mosaic.plane(0) + std::size_t(y) * mosaic.stride(0) + kSensorX[k], kSensorWidth);
  }

  // One capture's arrival and everything the main thread does for it.
  void frame() {
    drainMainPosts();
    ImageFrame f;
    f.source = "vexa5u3mt9v022:SIM0001";
    f.index = ++index;
    f.image = sensors;
    raw.set(f);
    f.image = mosaic;
    stitched.set(f);
    canvas.updateGL();
    canvas.makeCurrent();
    glFinish();
    QApplication::processEvents();
  }
};

Chain* chain = nullptr;

void runFrames(benchmark::State& state, bool on) {
  chain->on.set(on);
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    next += kFramePeriod;
    std::this_thread::sleep_until(next);
    const auto start = std::chrono::steady_clock::now();
    chain->frame();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    // A frame that overran its period makes the next one late, not two at once.
    if (end > next) next = end;
  }
}

void BM_InstrumentsOff(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_InstrumentsOff)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InstrumentsOn(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_InstrumentsOn)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

void summary(const ReferenceReporter& r) {
  const ReferenceReporter::Figures off = r.figures("BM_InstrumentsOff");
  const ReferenceReporter::Figures on = r.figures("BM_InstrumentsOn");
  if (off.realTime <= 0 || on.realTime <= 0) return;
  std::printf("Main thread per frame%s, CPU time (wall time until glFinish):\n", on.median ? " (medians)" : "");
  std::printf("  display chain, instruments off:       %7.3f ms (%7.3f ms)\n", off.cpuTime, off.realTime);
  std::printf("  with histograms and clipping overlay: %7.3f ms (%7.3f ms)\n", on.cpuTime, on.realTime);
  std::printf("  added: %.3f ms a frame, ratio %.3f\n", on.cpuTime - off.cpuTime, on.cpuTime / off.cpuTime);
  std::printf("  frames passed over by the panel (it measures one every 100 ms at most): %llu\n",
              static_cast<unsigned long long>(chain->stage.dropped()));
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::printf(
          "bench_exposure_instruments: the main thread's time per frame of the live display chain\n"
          "with the histogram panel and the clipping overlay on, and with them off, in the same run,\n"
          "for %d frames each at 60 frames a second (about %d s). Needs an X display (xvfb-run).\n"
          "The figure is the main thread's CPU time per frame (its wall time waits for the software\n"
          "GL's own threads as well). Google Benchmark's options follow, e.g. --benchmark_repetitions=5\n"
          "for medians.\n\n",
          kFrames, 2 * kFrames / 60);
      benchmark::Initialize(&argc, argv);  // prints its options and ends
      return 0;
    }
  installLogHandler();
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
  QApplication app(argc, argv);
  recordMainThread();
  const cv::Mat photo = loadTestPhotoOrSay(kWidth, kHeight);
  if (photo.empty()) return 1;
  Chain c;
  chain = &c;
  c.makeFrames(bayerMosaic(photo));
  // Compile the programs, define the textures, both ways.
  for (bool on : {true, false}) {
    c.on.set(on);
    for (int i = 0; i < 5; ++i) c.frame();
  }
  return runBenchmarksWithReference(argc, argv, summary);
}
