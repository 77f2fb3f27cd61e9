#pragma once
// Frames waiting for the main thread. The I/O thread adds, the main thread
// takes them all at once; a frame that finds the queue full is dropped (its
// index stays used, so listeners see the gap).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/image/image_frame.h"

class FX3FrameQueue {
 public:
  static constexpr std::size_t kCapacity = 30;

  FX3FrameQueue() { ready_.reserve(kCapacity); }

  // Any thread. False when the frame was dropped.
  bool push(ImageFrame&& frame);
  // Main thread: swaps the waiting frames into `out` (which should be empty;
  // its capacity is handed back for reuse).
  void take(std::vector<ImageFrame>& out);
  void clear();
  std::uint64_t dropped() const;

 private:
  // Guards ready_ and dropped_.
  mutable std::mutex mutex_;
  std::vector<ImageFrame> ready_;
  std::uint64_t dropped_ = 0;
};
