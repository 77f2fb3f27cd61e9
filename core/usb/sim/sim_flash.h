#pragma once
// The camera's SPI flash: 64 KB sectors that must be erased (to 0xFF) before
// pages are programmed; programming can only clear bits, as on a NOR chip.
// An erase keeps the chip busy for a while: the first status poll after it
// always reports busy, later ones until kEraseMs have passed. Not
// thread-safe: the camera serialises access.

#include <chrono>
#include <memory>
#include <string>

#include "core/usb/sim/sim_file_store.h"

class SimFlash {
 public:
  static constexpr int kEraseMs = 20;

  explicit SimFlash(const std::string& path);
  std::size_t size() const { return store_.size(); }
  const std::uint8_t* data() const { return store_.data(); }

  bool startErase(std::size_t sector, bool stalled);
  // One status poll: true while the erase is still running.
  bool pollBusy(bool stalled);
  bool program(std::size_t offset, const std::uint8_t* data, std::size_t length, bool stalled);

 private:
  bool busy(bool stalled) const;

  SimFileStore store_;
  bool erasing_ = false;
  int polls_ = 0;
  std::chrono::steady_clock::time_point eraseStart_;
};
