#pragma once
// Counts the captures missing from a sequence of frames: the gaps in the
// capture index between consecutive frames of the same stream.

#include <cstdint>

#include "core/image/image_frame.h"

class FrameGapCounter {
 public:
  // The captures between the previous frame of `frame`'s stream and `frame`
  // that never arrived (0 for the first frame and after a change of stream:
  // a reopened camera starts a new stream with its own indexes).
  std::int64_t add(const ImageFrame& frame) {
    std::int64_t gap = 0;
    if (haveLast_ && frame.stream_uid == lastStream_ && frame.index > lastIndex_)
      gap = std::int64_t(frame.index) - lastIndex_ - 1;
    haveLast_ = true;
    lastStream_ = frame.stream_uid;
    lastIndex_ = frame.index;
    return gap;
  }
  void reset() { haveLast_ = false; }

 private:
  bool haveLast_ = false;
  UID lastStream_;
  std::int32_t lastIndex_ = 0;
};
