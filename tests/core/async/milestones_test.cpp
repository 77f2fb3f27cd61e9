/*
 * Checks milestones: markMilestone keeps the first mark of each name, from any thread, in call
 * order, with its milliseconds since process start and a processor value that does not decrease;
 * resetMilestones empties the list.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/async/milestones.h"

namespace {

TEST(Milestones, EachIsMarkedOnceInOrderWithItsTimeSinceTheProcessStarted) {
  resetMilestones();
  const double before = millisSinceProcessStart();
  EXPECT_GT(before, 0);
  markMilestone("camera opened");
  std::thread([] { markMilestone("first camera frame"); }).join();  // any thread
  markMilestone("camera opened");
  const std::vector<Milestone> passed = milestones();
  ASSERT_EQ(passed.size(), 2u);
  EXPECT_EQ(passed[0].name, "camera opened");
  EXPECT_EQ(passed[1].name, "first camera frame");
  EXPECT_GE(passed[0].millis, before);
  EXPECT_GE(passed[1].millis, passed[0].millis);
  EXPECT_LE(passed[1].millis, millisSinceProcessStart());
  EXPECT_GT(passed[0].processor, 0);
  EXPECT_GE(passed[1].processor, passed[0].processor);
  resetMilestones();
  EXPECT_TRUE(milestones().empty());
}

}  // namespace
