/*
 * FrameStats takes each frame's counts and size, and countFrames hooks it to a stream through a
 * function future that passes every ready frame to onImage and copies it into `last`. The counting
 * lasts only while the returned handle lives, so `stats` and `last` must outlive it.
 * tickForSeconds drives the tick loop meanwhile, and printStreamSummary writes the final line.
 */
#include "cli/frame_stats.h"

#include <chrono>
#include <iomanip>
#include <ostream>

#include "core/async/function_future.h"
#include "core/async/tick_loop.h"

void FrameStats::onImage(const ImageFrame& frame) {
  ++frames;
  // dropped grows by whatever gaps_.add reports for this frame.
  dropped += gaps_.add(frame);
  width = frame.image.width();
  height = frame.image.height();
  regions = frame.image.regions().size();
}

FutureHandle countFrames(const Future_<ImageFrame>& stream, FrameStats& stats, ImageFrame* last) {
  FutureImpl* frames = stream.get();
  return functionFuture({stream}, [&stats, last, frames] {
    // Until the stream holds a value there is nothing to count.
    if (!frames->isReady()) return;
    const ImageFrame& frame = *static_cast<ImageFrame*>(frames->value());
    stats.onImage(frame);
    if (last) *last = frame;
  }, false);
}

void printStreamSummary(std::ostream& out, const FrameStats& stats, double elapsed) {
  // For example, 150 frames in 5.00 seconds prints fps=30.0.
  out << std::fixed << "frames=" << stats.frames << " seconds=" << std::setprecision(2) << elapsed
      << " fps=" << std::setprecision(1) << double(stats.frames) / elapsed << " width=" << stats.width
      << " height=" << stats.height << " regions=" << stats.regions << " dropped=" << stats.dropped << std::endl;
}

double tickForSeconds(double seconds, const std::function<void()>& eachTick) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // The loop's own limit is one second past the deadline (5 s gives 6000 ms).
  runTicksUntil(
      [&] {
        eachTick();
        return Clock::now() >= end;
      },
      int(seconds * 1000) + 1000);
  // The real time that passed, which can exceed `seconds` by the last tick.
  return std::chrono::duration<double>(Clock::now() - start).count();
}
