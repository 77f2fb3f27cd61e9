// The time an export has left: a rate over the last minutes, not the last
// step, restarting when the run changes.
#include <gtest/gtest.h>

#include <chrono>

#include "core/export/export_time_left.h"

namespace {

using Clock = ExportTimeLeft::Clock;

Clock::time_point at(double seconds) {
  return Clock::time_point() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// Frames come in bursts (20 at once, a burst every 0.1 s to 0.3 s, so each
// step's rate swings threefold), after a slow start. Before 3 s there is no
// estimate; after the first minute the estimate is the time left at the
// run's rate within 10% at every step, within 2% once its window has left
// the start, which ran at half the rate; when the rate halves for good, the
// estimate follows it within the five minutes its window spans (and the
// second between its samples).
TEST(ExportTimeLeft, SteadyThroughBurstsAndFollowsARateThatChanges) {
  const std::int64_t total = 200000;
  ExportTimeLeft eta;
  double t = 0;
  std::int64_t done = 0;
  int step = 0;
  double worst = 0, worstAfterAMinute = 0;
  // Mean 100 frames/s; the first 10 s at 50, from 1000 s on at 50 again.
  auto rate = [](double s) { return s < 10 || s >= 1000 ? 50.0 : 100.0; };
  double changedAt = -1;
  while (done < total) {
    const double gap = (step++ % 2 ? 0.3 : 0.1) * 100.0 / rate(t);
    t += gap;
    done = std::min<std::int64_t>(total, done + 20);
    eta.update(done, total, at(t));
    const double left = eta.secondsLeft();
    if (t < ExportTimeLeft::kFirstEstimateAfter.count()) {
      EXPECT_LT(left, 0) << "no estimate at " << t << " s";
      continue;
    }
    ASSERT_GE(left, 0) << t;
    // The time left at the rate the run goes at now.
    const double truth = double(total - done) / rate(t);
    const double error = std::abs(left - truth) / truth;
    if (t >= 60 && t < 1000) worstAfterAMinute = std::max(worstAfterAMinute, error);
    if (t >= 310 && t < 1000) worst = std::max(worst, error);
    if (t >= 1000 && changedAt < 0 && error <= 0.02) changedAt = t;
  }
  EXPECT_LT(worstAfterAMinute, 0.10) << "the slow start still in the window";
  EXPECT_LT(worst, 0.02) << "the window past the slow start";
  EXPECT_GE(changedAt, 1000);
  EXPECT_LE(changedAt, 1301) << "the estimate follows the new rate within its window";
  EXPECT_EQ(eta.secondsLeft(), 0) << "all done";
}

// A new total (a rescan) or progress that goes back (a new run) starts over.
TEST(ExportTimeLeft, StartsOverWhenTheRunChanges) {
  ExportTimeLeft eta;
  for (int s = 0; s <= 30; ++s) eta.update(s * 10, 1000, at(s));
  EXPECT_NEAR(eta.secondsLeft(), 70, 1e-9);
  eta.update(310, 2000, at(31));
  EXPECT_LT(eta.secondsLeft(), 0) << "new total";
  for (int s = 32; s <= 40; ++s) eta.update(310 + (s - 31) * 20, 2000, at(s));
  EXPECT_NEAR(eta.secondsLeft(), (2000 - 490) / 20.0, 1e-9);
  eta.update(5, 2000, at(41));
  EXPECT_LT(eta.secondsLeft(), 0) << "progress went back";
}

TEST(ExportTimeLeft, Text) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {-1, ""},
      {0, "About 0 s left"},
      {44.2, "About 45 s left"},
      {60, "About 1 min 0 s left"},
      {725, "About 12 min 5 s left"},
      {3600, "About 1 h 0 min left"},
      {7380, "About 2 h 3 min left"},
  };
  for (const auto& c : cases) EXPECT_EQ(timeLeftText(c.seconds), c.text) << c.seconds;
}
