// Frame assembly: the camera's byte stream (packets cut by the simulated
// camera's packetizer, in transfers of 128 KB as the transport gets them)
// parsed into frames, next to a memcpy of the same bytes in the same run.
// Prints MB/s of stream bytes for both, the ratio (goal at least 40% of
// memcpy) and the multiple of the camera's 108 MB/s (goal at least 20).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/support/reference_reporter.h"
#include "core/async/log.h"
#include "core/fx3/fx3_stream_parser.h"
#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_faults.h"
#include "core/usb/sim/sim_packetizer.h"

namespace {

constexpr std::size_t kTransferBytes = 131072;
constexpr int kCaptures = 4;
constexpr double kCameraMBps = 108.0;

// kCaptures captures of stream bytes, cut into transfers.
const std::vector<std::vector<std::uint8_t>>& streamTransfers() {
  static const std::vector<std::vector<std::uint8_t>> transfers = [] {
    std::vector<std::uint8_t> capture(camproto::kCaptureBytes);
    for (std::size_t i = 0; i < capture.size(); ++i) capture[i] = std::uint8_t(i * 7 + i / 4093);
    SimFaults faults;
    SimPacketizer packetizer(faults);
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> chunk(kTransferBytes);
    for (int n = 0; n < kCaptures; ++n) {
      packetizer.start(capture.data(), std::uint64_t(n));
      while (packetizer.active()) stream.insert(stream.end(), chunk.begin(), chunk.begin() + long(packetizer.read(chunk.data(), chunk.size())));
    }
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t at = 0; at < stream.size(); at += kTransferBytes)
      out.emplace_back(stream.begin() + long(at), stream.begin() + long(std::min(stream.size(), at + kTransferBytes)));
    return out;
  }();
  return transfers;
}

std::int64_t streamBytes() {
  std::int64_t n = 0;
  for (const auto& t : streamTransfers()) n += std::int64_t(t.size());
  return n;
}

void BM_MemcpyStream(benchmark::State& state) {
  const auto& transfers = streamTransfers();
  std::vector<std::uint8_t> picture(camproto::kCaptureBytes + kTransferBytes, 1);
  for (auto _ : state) {
    std::size_t at = 0;
    for (const auto& t : transfers) {
      std::memcpy(picture.data() + at, t.data(), t.size());
      at = (at + t.size()) % camproto::kCaptureBytes;
    }
    benchmark::DoNotOptimize(picture.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * streamBytes());
}
BENCHMARK(BM_MemcpyStream)->Unit(benchmark::kMillisecond);

void BM_AssembleStream(benchmark::State& state) {
  const auto& transfers = streamTransfers();
  std::int64_t frames = 0;
  FX3StreamParser parser("vexa5u3mt9v022:BENCH", UID::create(), [&frames](ImageFrame&& f) {
    benchmark::DoNotOptimize(f.image.storage());
    ++frames;
  });
  for (auto _ : state) {
    for (std::size_t i = 0; i < transfers.size(); ++i) {
      parser.append(transfers[i].data(), transfers[i].size(), i);
      std::size_t ticket = 0;
      while (parser.takeConsumed(ticket)) {
      }
      parser.parse();
    }
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * streamBytes());
  state.counters["frames"] = double(frames);
}
BENCHMARK(BM_AssembleStream)->Unit(benchmark::kMillisecond);

}  // namespace

// Console output as usual, then the two rates side by side (medians when
// repetitions are asked for).
int main(int argc, char** argv) {
  installLogHandler();
  return runBenchmarksWithReference(argc, argv, [](const ReferenceReporter& r) {
    const double copy = r.figures("BM_MemcpyStream").bytesPerSecond / 1e6;
    const double parse = r.figures("BM_AssembleStream").bytesPerSecond / 1e6;
    if (copy > 0 && parse > 0)
      std::printf(
          "frame assembly %.0f MB/s, memcpy %.0f MB/s: %.0f%% of memcpy (goal >= 40%%), %.1f x the camera's %.0f "
          "MB/s (goal >= 20)\n",
          parse, copy, 100.0 * parse / copy, parse / kCameraMBps, kCameraMBps);
  });
}
