#pragma once
// The frames of one track as playback positions, for moving frame by frame:
// which frame a position shows (the last at or before it, as a seek does)
// and the position of the frame some steps away. Positions are nanoseconds
// from the playback's base (its smallest frame index). Plain value; no
// thread of its own.

#include <cstddef>
#include <cstdint>
#include <vector>

class FrameSteps {
 public:
  FrameSteps() = default;
  // `indices` in any order; an index stored twice (a damaged take) is one
  // frame, since a seek reaches only one of them.
  FrameSteps(std::vector<std::int64_t> indices, std::int64_t base);

  std::size_t count() const { return indices_.size(); }
  // The number (0 first) of the frame shown at `position`; -1 before the
  // first frame or without frames.
  std::int64_t frameAt(std::uint64_t position) const;
  // The position of frame `n`, clamped to the first and last frame; 0
  // without frames.
  std::uint64_t positionOf(std::int64_t n) const;
  // The position `delta` frames away from the frame shown at `position`,
  // clamped to the first and last frame.
  std::uint64_t step(std::uint64_t position, std::int64_t delta) const;

 private:
  std::vector<std::int64_t> indices_;  // ascending, each once
  std::int64_t base_ = 0;
};
