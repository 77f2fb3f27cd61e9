// Reading a 3360 x 480 RGB texture (a panorama) back to CPU memory: the
// asynchronous "gltex" -> "local" converter next to the synchronous
// glReadPixels it replaced, in the same run. Prints the main thread's time
// per frame of each (the goal: the converter's at most a quarter of the
// synchronous read-back's), with frames coming at the camera's 60 a second,
// and the frames per second each delivers at full speed. The converter is
// driven as the application drives it: a poll every 10 ms, up to four
// frames in flight. Run under a (virtual) X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/.../bench/core/gl/bench_gl_readback

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/support/bench_options.h"
#include "bench/support/reference_reporter.h"
#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_texture_download.h"
#include "core/gl/gl_texture_storage.h"
#include "qt/canvas/canvas3d.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

constexpr int kWidth = 3360;
constexpr int kHeight = 480;
constexpr int kInFlight = 4;
constexpr auto kPollPeriod = std::chrono::milliseconds(10);

using Clock = std::chrono::steady_clock;

Canvas3D* canvas = nullptr;
GLTextureImageRef texture;

void BM_SyncReadPixels(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 3);
  canvas->makeCurrent();
  GLScope scope;
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, texture->renderTarget());
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncReadPixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames streamed through the converter as the application drives it: a
// poll every 10 ms, at most four frames in flight, and a new frame every
// `period` (zero: whenever one may go).
class FrameStream {
 public:
  // Runs a few frames first: the download units, their snapshots and the
  // download thread's context are made once, not per frame.
  explicit FrameStream(Clock::duration period) : period_(period), frame_(texture->toImage()) {
    for (int i = 0; i < 2 * kInFlight; ++i) nextFrame();
  }
  ~FrameStream() {
    // Let the frames still in flight land before the converter goes.
    while (inFlight_ > 0) {
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(kPollPeriod);
      converter_.poll();
    }
  }

  // Does the main thread's part (submits and polls) until one more frame is
  // delivered; returns the time the main thread was busy with it.
  Clock::duration nextFrame() {
    const int wanted = delivered_ + 1;
    Clock::duration busy{};
    while (true) {
      const Clock::time_point start = Clock::now();
      while (inFlight_ < kInFlight && start >= nextSubmit_) {
        converter_.submit(frame_.sharedStorage(), [this](int, std::unique_ptr<ImageStorage> result) {
          failed_ = failed_ || !result;
          --inFlight_;
          ++delivered_;
        });
        ++inFlight_;
        nextSubmit_ = period_ > Clock::duration::zero() ? std::max(nextSubmit_ + period_, start - period_) : start;
      }
      if (start >= nextPoll_) {
        converter_.poll();
        nextPoll_ = start + kPollPeriod;
      }
      busy += Clock::now() - start;
      if (delivered_ >= wanted) return busy;
      // The rest of the main loop: the download thread may need the GUI
      // thread once, to make its context's surface.
      QCoreApplication::processEvents();
      std::this_thread::sleep_until(period_ > Clock::duration::zero() ? std::min(nextPoll_, nextSubmit_) : nextPoll_);
    }
  }
  bool failed() const { return failed_; }

 private:
  GLTextureImage_to_LocalImageStorage converter_;
  const Clock::duration period_;
  const Image frame_;
  int inFlight_ = 0;
  int delivered_ = 0;
  bool failed_ = false;
  Clock::time_point nextPoll_ = Clock::now();
  Clock::time_point nextSubmit_ = Clock::now();
};

double fullSpeedMainMs = 0;  // BM_AsyncDelivery's main-thread time per frame

// At the camera's 60 frames a second, timed by the main thread's busy time
// per delivered frame.
void BM_AsyncMainThread(benchmark::State& state) {
  FrameStream stream(std::chrono::microseconds(16667));
  for (auto _ : state) state.SetIterationTime(secondsOf(stream.nextFrame()));
  if (stream.failed()) state.SkipWithError("a download failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AsyncMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// As fast as four frames in flight go, timed by the wall clock: one over the
// frames delivered per second.
void BM_AsyncDelivery(benchmark::State& state) {
  FrameStream stream(Clock::duration::zero());
  Clock::duration busy{};
  for (auto _ : state) busy += stream.nextFrame();
  if (stream.failed()) state.SkipWithError("a download failed");
  state.SetItemsProcessed(state.iterations());
  fullSpeedMainMs = secondsOf(busy) * 1000.0 / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["main_ms_per_frame"] = fullSpeedMainMs;
}
BENCHMARK(BM_AsyncDelivery)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
  QApplication app(argc, argv);
  recordMainThread();
  const cv::Mat photo = loadTestPhotoOrSay(kWidth, kHeight);
  if (photo.empty()) return 1;
  Canvas3D c;
  c.resize(400, 300);
  c.show();
  if (!QTest::qWaitForWindowExposed(&c)) std::fprintf(stderr, "the canvas window was not exposed\n");
  canvas = &c;
  {
    Image pixels = Image::wrap(RGB24, kWidth, kHeight, int(photo.step), photo.data, true);
    texture = GLTextureImage::create();
    texture->upload(*pixels.local());
  }
  const int status = runBenchmarksWithReference(argc, argv, [](const ReferenceReporter& r) {
    const ReferenceReporter::Figures sync = r.figures("BM_SyncReadPixels");
    const ReferenceReporter::Figures main = r.figures("BM_AsyncMainThread");
    const ReferenceReporter::Figures delivery = r.figures("BM_AsyncDelivery");
    if (sync.realTime > 0 && main.realTime > 0)
      std::printf("main thread per frame: converter %.3f ms, glReadPixels %.3f ms: ratio %.3f (goal <= 0.25)\n",
                  main.realTime, sync.realTime, main.realTime / sync.realTime);
    if (sync.realTime > 0 && delivery.realTime > 0)
      std::printf("frames per second: converter %.1f (main thread %.3f ms per frame at that speed), glReadPixels %.1f\n",
                  1000.0 / delivery.realTime, fullSpeedMainMs, 1000.0 / sync.realTime);
  });
  texture = GLTextureImageRef();
  canvas = nullptr;
  return status;
}
