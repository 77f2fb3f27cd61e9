/*
 * Keeps a track's frame indices sorted and without duplicates, together with the playback base. A
 * position becomes an index by adding the base, and an index becomes a position by subtracting it,
 * with a binary search for the frame at or before.
 */
#include "core/record/frame_steps.h"

#include <algorithm>
#include <utility>

FrameSteps::FrameSteps(std::vector<std::int64_t> indices, std::int64_t base)
    : indices_(std::move(indices)), base_(base) {
  std::sort(indices_.begin(), indices_.end());
  indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
}

std::int64_t FrameSteps::frameAt(std::uint64_t position) const {
  const std::int64_t index = base_ + std::int64_t(position);
  // upper_bound finds the first index that is larger, so the one before it is the frame shown. For
  // example, with indices {100,200,300}, base 100 and position 150, the index is 250, upper_bound
  // lands at 300 (offset 2), and frame 1 is the result.
  auto after = std::upper_bound(indices_.begin(), indices_.end(), index);
  return std::int64_t(after - indices_.begin()) - 1;
}

std::uint64_t FrameSteps::positionOf(std::int64_t n) const {
  if (indices_.empty()) return 0;
  n = std::clamp<std::int64_t>(n, 0, std::int64_t(indices_.size()) - 1);
  // A frame before the base (another track starts earlier) is position 0.
  return std::uint64_t(std::max<std::int64_t>(indices_[std::size_t(n)] - base_, 0));
}

std::uint64_t FrameSteps::step(std::uint64_t position, std::int64_t delta) const {
  // Before the first frame, frameAt gives -1, so a delta of 1 reaches frame 0.
  return positionOf(frameAt(position) + delta);
}
