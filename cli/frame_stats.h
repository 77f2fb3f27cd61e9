#pragma once
// Counting the frames of a stream for the stream subcommand, and its summary
// line "frames=N seconds=S fps=F width=W height=H regions=R dropped=D",
// where dropped counts the frames missing from the index sequence.

#include <cstdint>
#include <functional>
#include <iosfwd>

#include "core/async/future.h"
#include "core/async/uid.h"
#include "core/device/image_events.h"
#include "core/image/frame_gap_counter.h"

class FrameStats : public ImageEvents {
 public:
  void onImage(const ImageFrame& frame) override;

  std::int64_t frames = 0;
  std::int64_t dropped = 0;
  int width = 0;
  int height = 0;
  std::size_t regions = 0;

 private:
  FrameGapCounter gaps_;
};

// Counts every frame `stream` delivers into `stats`, keeping the newest in
// `last` when given, as long as the returned handle lives. Main thread.
FutureHandle countFrames(const Future_<ImageFrame>& stream, FrameStats& stats, ImageFrame* last = nullptr);

void printStreamSummary(std::ostream& out, const FrameStats& stats, double elapsedSeconds);

// Runs the application tick for `seconds`, calling `eachTick` after every
// tick; returns the seconds that passed.
double tickForSeconds(double seconds, const std::function<void()>& eachTick);
