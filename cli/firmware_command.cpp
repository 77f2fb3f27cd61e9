// lumaro-cli firmware PATH FILE: checks FILE as a complete FX3 boot image
// that fits in the camera's flash (exit status 2 with the failed check
// otherwise, nothing sent), programs it into the camera, shows the progress
// (on a terminal), waits for the camera to come back from its restart and
// ends with "status=3 version=X.Y.Z", the version the restarted camera
// reports. Exit status 1 with the failure message when programming fails
// (status 1 or 2), when the camera disappears or makes no progress for 30 s,
// or when it does not come back.

#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "core/async/tick_loop.h"
#include "core/async/value_future.h"
#include "core/device/device.h"
#include "core/device/firmware_file.h"
#include "core/device/firmware_manager.h"
#include "core/device/firmware_upgrade_watch.h"
#include "core/device/restarted_firmware.h"

namespace {

using DeviceInterfaces::FirmwareManagerImpl;
using DeviceInterfaces::FirmwareVersion;

constexpr const char kName[] = "firmware";
constexpr int kVersionTimeoutMs = 10000;
// Programming itself is bounded by the stall watch; this only stops the
// tool from running for ever on a camera that keeps reporting progress.
constexpr int kUpgradeTimeoutMs = 30 * 60 * 1000;
// Beyond the follower's own patience, which ends the wait first.
constexpr int kRestartTimeoutMs = int(RestartedFirmware::kPatienceMicros / 1000) + 5000;

// The firmware version the device reports; false when it did not answer.
bool readVersion(DeviceImpl* device, FirmwareVersion& version) {
  auto firmware = getInterface<FirmwareManagerImpl>(device);
  if (!firmware) return false;
  Future_<FirmwareVersion> read = firmware->version();
  if (!runTicksUntil([&] { return read.isReady(); }, kVersionTimeoutMs)) return false;
  version = read.value();
  return true;
}

// Progress as one rewritten line on a terminal; messages as lines. The
// progress line stands under the message it belongs to, the final one above
// the closing message.
class ProgressReport {
 public:
  ProgressReport() : terminal_(isatty(STDOUT_FILENO) == 1) {}
  void update(const std::string& message, int progress, bool ended) {
    if (ended) {
      showProgress(progress);
      showMessage(message);
    } else {
      showMessage(message);
      showProgress(progress);
    }
  }
  void endLine() {
    if (open_) std::cout << "\n";
    open_ = false;
  }

 private:
  void showMessage(const std::string& message) {
    if (message == message_) return;
    endLine();
    std::cout << message << "\n";
    message_ = message;
  }
  void showProgress(int progress) {
    if (!terminal_ || progress == progress_) return;
    std::cout << "\rprogramming: " << progress << "%" << std::flush;
    open_ = true;
    progress_ = progress;
  }

  bool terminal_;
  bool open_ = false;
  std::string message_;
  int progress_ = -1;
};

int runFirmware(const std::vector<std::string>& args) {
  if (args.size() != 2) return usageError(kName, "expects a device path and a firmware file");
  const std::string& path = args[0];
  std::vector<std::uint8_t> image;
  std::string error;
  // Checked whole before the camera is even opened: a file it could not
  // boot never reaches its flash.
  const FirmwareFileFault fault = readFirmwareImage(args[1], image, error);
  if (fault != FirmwareFileFault::None) {
    std::cerr << "lumaro-cli " << kName << ": " << args[1] << ": " << firmwareFileFaultText(fault, error) << "\n";
    return kExitUsage;
  }

  DeviceRef device = openDeviceWithin(path);
  if (!device) return failure(kName, "no camera at " + path);
  auto firmware = getInterface<FirmwareManagerImpl>(device.get());
  if (!firmware) return failure(kName, path + " cannot be upgraded");
  FirmwareVersion before;
  if (!readVersion(device.get(), before)) return failure(kName, "the camera did not report its firmware version");
  std::cout << "current firmware: " << firmwareVersionText(before) << "\n";
  std::cout << "programming " << image.size() << " bytes from " << args[1] << "\n";

  // The status starts outside 0..3, so that the job's start shows.
  auto message = makeValueFuture(std::string());
  auto progress = makeValueFuture(0);
  auto status = makeValueFuture(-1);
  FirmwareUpgradeWatch watch(message, progress, status, path);
  firmware->upgrade(image, message, progress, status);
  firmware.reset();

  ProgressReport report;
  const bool ended = runTicksUntil(
      [&] {
        const bool end = watch.ended();
        // Nothing to show before the camera has taken up the job.
        if (status.value() >= 0) report.update(message.value(), progress.value(), watch.finished());
        return end;
      },
      kUpgradeTimeoutMs);
  report.endLine();
  if (!ended) return failure(kName, "the upgrade did not end");
  if (watch.status() != 3) {
    std::cout << "status=" << std::max(watch.status(), 0) << std::endl;
    if (watch.finished()) {
      std::cerr << "lumaro-cli " << kName << ": " << message.value();
      if (watch.vanished()) std::cerr << " (the camera disconnected)";
      std::cerr << "\n";
      return kExitFailure;
    }
    if (watch.vanished()) return failure(kName, "the camera disappeared during the upgrade");
    return failure(kName, "no progress for " + std::to_string(watch.stallMicros() / 1000000) + " s");
  }

  // The camera restarts from the new image and comes back as a new device.
  RestartedFirmware restarted(path, device);
  device.clear();
  runTicksUntil([&] { return restarted.poll() != RestartedFirmware::State::Waiting; }, kRestartTimeoutMs);
  if (restarted.poll() != RestartedFirmware::State::Ready) {
    std::cout << "status=3 version=-" << std::endl;
    return failure(kName, "programmed, but the camera did not come back to report its version");
  }
  const FirmwareVersion after = restarted.version();
  std::cout << "status=3 version=" << firmwareVersionText(after) << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration({kName, "PATH FILE",
                                           "checks the firmware image FILE (a complete FX3 boot image that "
                                           "fits in the camera's flash; otherwise exit status 2 and nothing is "
                                           "sent), programs it into the camera and reports the version it "
                                           "restarts with",
                                           runFirmware});

}  // namespace
