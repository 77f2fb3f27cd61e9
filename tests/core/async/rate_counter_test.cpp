#include <gtest/gtest.h>

#include "core/async/rate_counter.h"

namespace {

// The rate lines are printed when a tick starts a new second: at most once
// a second, with the count of the last busy second.
TEST(RateCounter, ReportsTheLastSecondsCountWhenANewSecondBegins) {
  struct Tick {
    std::uint64_t second;
    bool newSecond;
    std::uint64_t rate;
  } ticks[] = {{5, false, 0}, {5, false, 0}, {5, false, 0}, {6, true, 3}, {6, false, 3}, {9, true, 2}, {10, true, 1}};
  RateCounter counter;
  for (const Tick& t : ticks) {
    EXPECT_EQ(counter.tick(t.second), t.newSecond) << t.second;
    EXPECT_EQ(counter.rate(), t.rate) << t.second;
  }
}

}  // namespace
