#pragma once
// Frames waiting for the main thread. The I/O thread adds, the main thread
// takes them all at once; a frame that finds the queue full is dropped (its
// index stays used, so listeners see the gap).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/async/mutex.h"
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
  mutable Mutex mutex_;
  std::vector<ImageFrame> ready_ LUMARO_GUARDED_BY(mutex_);
  std::uint64_t dropped_ LUMARO_GUARDED_BY(mutex_) = 0;
};
