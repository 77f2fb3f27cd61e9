/*
 * Programs a firmware image into flash: erases each sector it touches, writes it rounded up to
 * whole pages in padded chunks, then asks the camera to reboot. Progress and results go to the
 * job's futures through post, which skips unset ones; the first failing erase or write ends the
 * job with its status.
 */
#include "core/fx3/fx3_firmware_job.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/fx3/fx3_control.h"
#include "core/usb/camera_protocol.h"

using namespace camproto;

namespace {

constexpr std::size_t kWriteChunk = 2048;
constexpr std::uint8_t kPadding = 0xFF;  // what erased flash holds
// Sector numbers and page indexes travel in the 16-bit wIndex.
constexpr std::size_t kMaxImageBytes = std::size_t(0x10000) * kFlashPageSize;

const char kUpgrading[] = "Upgrading firmware ...";
const char kEraseFailed[] = "Failed to program Firmware (1) ...";
const char kWriteFailed[] = "Failed to program Firmware (2) ...";
const char kDone[] = "Successfully programmed firmware.";

template <class T>
void post(const ValueFuture_<T>& target, T value) {
  if (target) target.post(std::move(value));
}

void report(const FX3FirmwareJob& job, int status, const char* message) {
  post(job.status, status);
  post(job.message, std::string(message));
}

bool eraseSector(FX3Control& control, std::uint16_t sector, const FX3FirmwareTiming& timing,
                 const std::function<bool(int)>& pause) {
  if (!control.startSectorErase(sector)) return false;
  // The status is read before the deadline is checked, so a sector found idle past the limit still
  // counts as erased.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.eraseLimitMs);
  while (true) {
    bool busy = true;
    if (!control.sectorEraseBusy(sector, busy)) return false;
    if (!busy) return true;
    if (std::chrono::steady_clock::now() >= limit || !pause(timing.pollDelayMs)) return false;
  }
}

}  // namespace

void runFirmwareJob(const FX3FirmwareJob& job, FX3Control& control, const FX3FirmwareTiming& timing,
                    const std::function<bool(int)>& pause) {
  post(job.message, std::string(kUpgrading));
  post(job.progress, 0);
  post(job.status, 0);

  const std::size_t length = job.image.size();
  // An image too large for 16-bit page indexes is reported as an erase failure (status 1) before
  // anything is erased.
  if (length > kMaxImageBytes) return report(job, 1, kEraseFailed);
  // Rounds up: an image of two and a half sectors erases sectors 0, 1 and 2.
  const std::size_t sectors = (length + kFlashSectorSize - 1) / kFlashSectorSize;
  for (std::size_t i = 0; i < sectors; ++i)
    if (!eraseSector(control, std::uint16_t(i), timing, pause)) return report(job, 1, kEraseFailed);

  const std::size_t total = (length + kFlashPageSize - 1) / kFlashPageSize * kFlashPageSize;
  std::size_t remaining = total;
  std::size_t offset = 0;
  std::uint8_t buffer[kWriteChunk];
  while (remaining > 0) {
    // Posted before each chunk, so the loop's last value is below 100; if total were 6144 with
    // 2048 left, this posts 66.
    post(job.progress, int((total - remaining) * 100 / total));
    const std::size_t n = std::min(remaining, kWriteChunk);
    // Refilled with padding each time so a short final piece of image leaves no bytes of the
    // previous chunk behind.
    std::memset(buffer, kPadding, sizeof buffer);
    if (offset < length) std::memcpy(buffer, job.image.data() + offset, std::min(n, length - offset));
    if (!control.writeFlashPages(std::uint16_t(offset / kFlashPageSize), buffer, n))
      return report(job, 2, kWriteFailed);
    offset += n;
    remaining -= n;
  }

  // The camera restarts from flash; it may drop off the bus before it answers.
  control.writeRegister(kRegReboot, 1);
  post(job.message, std::string(kDone));
  post(job.progress, 100);
  post(job.status, 3);
}

void failFirmwareJob(const FX3FirmwareJob& job) {
  if (job.status) job.status.set(1);
  if (job.message) job.message.set(kEraseFailed);
}
