// Stitching one camera frame (five 752 x 480 GRAY8 pictures, overlaps of 100)
// on one thread, next to a memcpy of the same 1.8 MB input in the same run.
// Prints the ratio at the end; the goal is at most 3.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/reference_reporter.h"
#include "core/async/log.h"
#include "core/image/image_frame.h"
#include "core/pano/cpu_blending_filter.h"

namespace {

constexpr int kW = 752;
constexpr int kH = 480;
constexpr int kPictures = 5;

ImageFrame cameraFrame() {
  ImageRegions regions;
  for (int i = 0; i < kPictures; ++i) regions.push_back({0, i * kH, kW, kH});
  ImageFrame f;
  f.image = Image::create(GRAY8, kW, kPictures * kH, regions);
  std::uint8_t* p = f.image.plane(0);
  const int bytes = f.image.stride(0) * f.image.height();
  for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(i * 7 + i / 4093);
  return f;
}

std::size_t inputBytes(ImageFrame& f) { return std::size_t(f.image.stride(0)) * f.image.height(); }

void BM_MemcpyInput(benchmark::State& state) {
  ImageFrame in = cameraFrame();
  const std::size_t bytes = inputBytes(in);
  std::vector<std::uint8_t> out(bytes, 1);
  for (auto _ : state) {
    std::memcpy(out.data(), in.image.plane(0), bytes);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes));
}
BENCHMARK(BM_MemcpyInput)->Unit(benchmark::kMillisecond);

void BM_StitchFrame(benchmark::State& state) {
  ImageFrame in = cameraFrame();
  BlendSettings s;
  s.overlap = {100, 100, 100, 100};
  CPUBlendingFilter filter(s);
  ImageFrame out;
  for (auto _ : state) {
    if (!filter.process(in, out)) state.SkipWithError("frame skipped");
    benchmark::DoNotOptimize(out.image.storage());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(inputBytes(in)));
  state.counters["width"] = out.image.width();
}
BENCHMARK(BM_StitchFrame)->Unit(benchmark::kMillisecond);

}  // namespace

// Console output as usual, then the stitch-to-memcpy ratio (of the medians
// when repetitions are asked for).
int main(int argc, char** argv) {
  installLogHandler();
  return runBenchmarksWithReference(argc, argv, [](const ReferenceReporter& r) {
    const ReferenceReporter::Figures copy = r.figures("BM_MemcpyInput"), stitch = r.figures("BM_StitchFrame");
    if (copy.realTime > 0 && copy.cpuTime > 0 && stitch.realTime > 0)
      std::printf("stitch %.3f ms/frame (cpu %.3f), memcpy %.3f ms (cpu %.3f): ratio %.2f real, %.2f cpu (goal <= 3)\n",
                  stitch.realTime, stitch.cpuTime, copy.realTime, copy.cpuTime, stitch.realTime / copy.realTime,
                  stitch.cpuTime / copy.cpuTime);
  });
}
