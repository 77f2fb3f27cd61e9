// Main-thread cost per displayed frame of the live display chain for a
// 3360 x 480 Bayer mosaic (upload, demosaic and colour pass, draw into the
// canvas), next to OpenCV's demosaic of the same frame on the CPU; then the
// demosaic quality of each as PSNR against the photograph the mosaic was
// made from. Run under a (virtual) X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/.../bench/core/gl/bench_gl

#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "core/async/value_future.h"
#include "core/gl/color_stage.h"
#include "core/gl/texture_futures.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/complex_image_render.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

constexpr int kWidth = 3360;
constexpr int kHeight = 480;
// Our mosaic's 2 x 2 cells read B G / G R; OpenCV names the pattern by the
// second row's second and third pixels: R, G.
constexpr int kOpenCVEdgeAware = cv::COLOR_BayerRG2RGB_EA;
constexpr int kOpenCVBilinear = cv::COLOR_BayerRG2RGB;

struct Chain {
  Canvas3D canvas;
  ValueFuture_<ImageFrame> frames = makeValueFuture<ImageFrame>();
  Future_<ImageFrame> colour;
  Image mosaic;
  int index = 0;

  Chain() {
    canvas.resize(1000, 600);
    canvas.show();
    if (!QTest::qWaitForWindowExposed(&canvas)) std::fprintf(stderr, "the canvas window was not exposed\n");
    const int view = canvas.addView();
    canvas.setViewport(view, 0, 0, 1, 1);
    canvas.addNavigator(view);
    // Neutral colour settings, so the output can be compared with the photo.
    ColorSettingsFutures s{makeValueFuture(false),   makeValueFuture(0),    makeValueFuture(1000),
                           makeValueFuture(1000),    makeValueFuture(1000), makeValueFuture(1000),
                           makeValueFuture(1000)};
    colour = colorStageFuture(frames, s);
    canvas.addDelegate(view, imageRenderFuture(rgbTextureFuture(frameTextureFuture(colour))));
  }

  // A new frame through the colour stage and the texture futures.
  void process() {
    ImageFrame f;
    f.source = "vexa5u3mt9v022:SIM0001";
    f.index = ++index;
    f.image = mosaic;
    frames.set(f);
  }
  void finish() {
    canvas.makeCurrent();
    glFinish();
  }
  // One new frame through the chain and onto the screen.
  void display(bool wait) {
    process();
    canvas.updateGL();
    if (wait) finish();
  }
};

Chain* chain = nullptr;
cv::Mat photo;

void BM_DisplayChain(benchmark::State& state) {
  for (auto _ : state) chain->display(state.range(0) != 0);
  state.SetLabel(state.range(0) ? "until the GL work is done (glFinish)" : "calls only");
}
BENCHMARK(BM_DisplayChain)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two halves: upload with demosaic and colour pass; drawing a frame.
void BM_ColourStageOnly(benchmark::State& state) {
  for (auto _ : state) {
    chain->process();
    chain->finish();
  }
}
BENCHMARK(BM_ColourStageOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawOnly(benchmark::State& state) {
  for (auto _ : state) {
    chain->canvas.updateGL();
    chain->finish();
  }
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVDemosaic(benchmark::State& state) {
  const cv::Mat mosaic(kHeight, kWidth, CV_8UC1, chain->mosaic.plane(0), std::size_t(chain->mosaic.stride(0)));
  cv::Mat out;
  for (auto _ : state) {
    cv::cvtColor(mosaic, out, int(state.range(0)));
    benchmark::DoNotOptimize(out.data);
  }
  state.SetLabel(state.range(0) == kOpenCVEdgeAware ? "OpenCV edge-aware" : "OpenCV bilinear");
}
BENCHMARK(BM_OpenCVDemosaic)->Arg(kOpenCVEdgeAware)->Arg(kOpenCVBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();

void printQuality() {
  chain->display(true);
  const cv::Mat ours = toMat(chain->colour.value().image);
  const cv::Mat mosaic(kHeight, kWidth, CV_8UC1, chain->mosaic.plane(0), std::size_t(chain->mosaic.stride(0)));
  cv::Mat ea, bilinear;
  cv::cvtColor(mosaic, ea, kOpenCVEdgeAware);
  cv::cvtColor(mosaic, bilinear, kOpenCVBilinear);
  std::printf("Demosaic quality, PSNR against the photograph (%dx%d, 2-pixel border left out):\n", kWidth, kHeight);
  std::printf("  GLColorProc (Malvar-He-Cutler, GPU): %.2f dB\n", psnr(ours, photo, 2));
  std::printf("  OpenCV edge-aware:                   %.2f dB\n", psnr(ea, photo, 2));
  std::printf("  OpenCV bilinear:                     %.2f dB\n", psnr(bilinear, photo, 2));
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  qputenv("MESA_SHADER_CACHE_DISABLE", "true");
  QApplication app(argc, argv);
  recordMainThread();
  benchmark::Initialize(&argc, argv);
  photo = loadTestPhotoOrSay(kWidth, kHeight);
  if (photo.empty()) return 1;
  Chain c;
  chain = &c;
  c.mosaic = bayerMosaic(photo);
  c.display(true);  // compiles and links the programs, defines the textures
  benchmark::RunSpecifiedBenchmarks();
  printQuality();
  chain = nullptr;
  return 0;
}
