/*
 * Bounded, locked hand-off of frames between threads that counts refused frames.
 */
#include "core/fx3/fx3_frame_queue.h"

bool FX3FrameQueue::push(ImageFrame&& frame) {
  MutexLocker lock(mutex_);
  if (ready_.size() >= kCapacity) {
    ++dropped_;
    return false;
  }
  ready_.push_back(std::move(frame));
  return true;
}

void FX3FrameQueue::take(std::vector<ImageFrame>& out) {
  MutexLocker lock(mutex_);
  ready_.swap(out);
}

void FX3FrameQueue::clear() {
  // Swapped out so the frames are destroyed after take() has released the lock.
  std::vector<ImageFrame> dying;
  take(dying);
}

std::uint64_t FX3FrameQueue::dropped() const {
  MutexLocker lock(mutex_);
  return dropped_;
}
