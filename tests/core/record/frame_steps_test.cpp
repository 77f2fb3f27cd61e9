// Frame numbers and steps over a track's frame indices.
#include <gtest/gtest.h>

#include "core/record/frame_steps.h"

namespace {

TEST(FrameSteps, NumbersAndStepsFollowTheFramesNotTheClock) {
  // Uneven spacing, unsorted, one index stored twice (a damaged take), and
  // a base before the first frame (another track starts earlier).
  const FrameSteps steps({1300, 1000, 1100, 1100, 1250}, 900);
  ASSERT_EQ(steps.count(), 4u);
  struct Case {
    std::uint64_t position;
    std::int64_t frame;
    std::uint64_t next, previous;
  };
  const Case cases[] = {
      {0, -1, 100, 100},     // before the first frame
      {100, 0, 200, 100},    // on the first frame; no frame before it
      {199, 0, 200, 100},    // between frames: the earlier one shows
      {200, 1, 350, 100},
      {349, 1, 350, 100},
      {350, 2, 400, 200},
      {400, 3, 400, 350},    // the last frame stays the last
      {5000, 3, 400, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(steps.frameAt(c.position), c.frame);
    EXPECT_EQ(steps.step(c.position, 1), c.next);
    EXPECT_EQ(steps.step(c.position, -1), c.previous);
  }
  EXPECT_EQ(steps.positionOf(0), 100u);
  EXPECT_EQ(steps.positionOf(3), 400u);
  EXPECT_EQ(steps.positionOf(-5), 100u);
  EXPECT_EQ(steps.positionOf(99), 400u);
}

TEST(FrameSteps, WithoutFramesNothingMoves) {
  const FrameSteps none;
  EXPECT_EQ(none.count(), 0u);
  EXPECT_EQ(none.frameAt(123), -1);
  EXPECT_EQ(none.step(123, 1), 0u);
  EXPECT_EQ(none.positionOf(0), 0u);
}

}  // namespace
