// The camera's bulk stream read through the USB layer as the transport
// reads it (four 128 KB transfers in flight), from the simulated backend
// and from the same camera model emulated on a umockdev bus behind the
// real libusb backend, in the same run. Both cameras pace themselves at 60
// captures a second (108 MB/s): the figure is whether the emulation keeps
// that rate, printed as MB/s and captures per second for both and their
// ratio. Runs itself under umockdev-wrapper when started without it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/reference_reporter.h"
#include "core/async/log.h"
#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "core/usb/usb_ids.h"
#include "tests/core/usb/emulation/emulated_camera.h"

namespace {

constexpr std::size_t kTransferBytes = 131072;
constexpr int kInFlight = 4;
constexpr double kSecondsPerIteration = 2.0;

EmulatedCamera& bus() {
  static EmulatedCamera camera("EMUBENCH1");
  return camera;
}

std::unique_ptr<UsbDevice> openBySerial(const std::string& serial) {
  for (int tries = 0; tries < 3000; ++tries) {
    for (const UsbDeviceInfo& info : UsbAccess::instance().list({{kCameraVendorId, kVexa5ProductId}}))
      if (info.serial == serial) return UsbAccess::instance().open(info);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return nullptr;
}

// Reads the stream for `seconds`, four transfers in flight; the bytes read.
std::int64_t readFor(UsbDevice& device, double seconds) {
  UsbBulkInEndpoint* ep = device.bulkInEndpoint(camproto::kStreamEndpoint);
  if (!ep) return 0;
  std::vector<std::vector<std::uint8_t>> buffers(kInFlight, std::vector<std::uint8_t>(kTransferBytes));
  std::vector<std::unique_ptr<UsbTransfer>> transfers;
  for (auto& b : buffers) {
    transfers.push_back(ep->createTransfer(b.data(), b.size()));
    if (!transfers.back()->submit()) return 0;
  }
  std::int64_t bytes = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (std::size_t i = 0; std::chrono::steady_clock::now() < end; i = (i + 1) % transfers.size()) {
    std::size_t received = 0;
    if (!transfers[i]->wait(1000)) break;
    if (transfers[i]->finish(received)) bytes += std::int64_t(received);
    if (!transfers[i]->submit()) break;
  }
  ep->abort();
  for (auto& t : transfers) t->wait(1000);
  return bytes;
}

void stream(benchmark::State& state, UsbDevice* device, SimCamera* camera) {
  if (!device || !camera) {
    state.SkipWithError("camera not found");
    return;
  }
  std::int64_t bytes = 0;
  std::uint64_t captures = 0;
  for (auto _ : state) {
    const std::uint64_t before = camera->capturesSent();
    bytes += readFor(*device, kSecondsPerIteration);
    captures += camera->capturesSent() - before;
  }
  state.SetBytesProcessed(bytes);
  state.counters["captures"] = benchmark::Counter(double(captures), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  restartUnderUmockdevWrapper(argv);
  if (!bus().ok()) return 1;
  // The cameras' memories go to a directory of their own.
  char dir[] = "/tmp/lumaro-bench-usb-XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("XDG_DATA_HOME", dir, 1);

  bus().plug();
  bus().waitSettled();
  std::unique_ptr<UsbDevice> emulated = openBySerial("EMUBENCH1");
  std::shared_ptr<SimCamera> simCamera = UsbAccess::instance().simulated().plug("SIMBENCH1");
  std::unique_ptr<UsbDevice> simulated = openBySerial("SIMBENCH1");
  std::shared_ptr<SimCamera> emuCamera = bus().camera();
  benchmark::RegisterBenchmark("BM_SimulatedBackendStream", stream, simulated.get(), simCamera.get())
      ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  benchmark::RegisterBenchmark("BM_LibusbEmulatedStream", stream, emulated.get(), emuCamera.get())
      ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
  const int status = runBenchmarksWithReference(argc, argv, [](const ReferenceReporter& r) {
    const double sim = r.figures("BM_SimulatedBackendStream").bytesPerSecond / 1e6;
    const double emu = r.figures("BM_LibusbEmulatedStream").bytesPerSecond / 1e6;
    if (sim > 0 && emu > 0)
      std::printf("stream through libusb and the emulated bus %.1f MB/s, simulated backend %.1f MB/s: %.0f%% "
                  "(goal 100%%: the emulation keeps the camera's rate)\n",
                  emu, sim, 100.0 * emu / sim);
  });
  simulated.reset();
  emulated.reset();
  UsbAccess::instance().simulated().removeAll();
  bus().forget();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
