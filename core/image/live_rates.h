#pragma once
// What the live screen reports about its stream, over the last second: the
// frames the camera delivered, the frames the display showed, and the
// captures that never arrived (every gap in the capture index counts, so a
// loss anywhere before the screen shows). Not synchronised: main thread.

#include <cstdint>
#include <deque>
#include <utility>

#include "core/image/frame_gap_counter.h"
#include "core/image/image_frame.h"

struct LiveRateFigures {
  int delivered = 0;        // frames in the last second
  int displayed = 0;        // frames shown in the last second
  std::int64_t missing = 0;  // captures lost in the last second
};

class LiveRates {
 public:
  static constexpr std::uint64_t kWindowMicros = 1000000;

  // A frame of the camera's stream arrived at `micros`.
  void delivered(const ImageFrame& frame, std::uint64_t micros);
  // The display showed a new frame at `micros`.
  void displayed(std::uint64_t micros);
  // The figures of the second before `micros`; forgets older events.
  LiveRateFigures lastSecond(std::uint64_t micros);

 private:
  void forget(std::uint64_t micros);

  FrameGapCounter gaps_;
  std::deque<std::pair<std::uint64_t, std::int64_t>> delivered_;  // time, captures missing before it
  std::deque<std::uint64_t> displayed_;
};
