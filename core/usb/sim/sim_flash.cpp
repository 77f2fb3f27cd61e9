/*
 * Applies NOR flash rules to a file-backed store: erasing fills a sector with 0xFF and starts a
 * busy period, programming ANDs new bytes into the old ones, and both refuse while the chip is
 * busy.
 */
#include "core/usb/sim/sim_flash.h"

#include <vector>

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_memories.h"

using camproto::kFlashSectorSize;
using camproto::kFlashSize;

SimFlash::SimFlash(const std::string& path) : store_(path, kFlashSize, simFreshFlash) {
  // A camera kept by an earlier version of the simulation keeps its version.
  std::vector<std::uint8_t> image;
  // The whole flash is erased first, so nothing of the old layout survives beyond the rewritten
  // image.
  if (simLegacyFlashImage(store_.data(), store_.size(), image)) {
    store_.fill(0, 0xFF, store_.size());
    store_.write(0, image.data(), image.size());
  }
}

bool SimFlash::busy(bool stalled) const {
  if (!erasing_) return false;
  // Only pollBusy clears erasing_, so after an erase that is never polled every later erase or
  // program is refused.
  return stalled || polls_ == 0 || std::chrono::steady_clock::now() - eraseStart_ < std::chrono::milliseconds(kEraseMs);
}

bool SimFlash::startErase(std::size_t sector, bool stalled) {
  // Each sector is erased at once; the busy period only delays the next operation, not the
  // contents.
  if (sector >= size() / kFlashSectorSize || busy(stalled)) return false;
  store_.fill(sector * kFlashSectorSize, 0xFF, kFlashSectorSize);
  erasing_ = true;
  polls_ = 0;
  eraseStart_ = std::chrono::steady_clock::now();
  return true;
}

bool SimFlash::pollBusy(bool stalled) {
  bool result = busy(stalled);
  ++polls_;
  if (!result) erasing_ = false;
  return result;
}

bool SimFlash::program(std::size_t offset, const std::uint8_t* data, std::size_t length, bool stalled) {
  // Comparing `length` with `size() - offset` avoids the wrap-around that `offset + length` could
  // cause.
  if (offset > size() || length > size() - offset || busy(stalled)) return false;
  std::vector<std::uint8_t> merged(store_.data() + offset, store_.data() + offset + length);
  // AND only clears bits: programming 0xF0 over 0x3C leaves 0x30, which is why a sector must be
  // erased first.
  for (std::size_t i = 0; i < length; ++i) merged[i] &= data[i];
  store_.write(offset, merged.data(), length);
  return true;
}
