// LiveRates: the last second's delivered and displayed frames and the
// captures lost between delivered ones.

#include <gtest/gtest.h>

#include "core/image/live_rates.h"

namespace {

constexpr std::uint64_t kMs = 1000;

ImageFrame frame(const UID& stream, std::int32_t index) {
  ImageFrame f;
  f.stream_uid = stream;
  f.index = index;
  return f;
}

TEST(LiveRates, CountsTheLastSecondOnly) {
  const std::uint64_t t0 = 1000000 * kMs;
  const UID stream = UID::create();
  LiveRates rates;
  // 60 captures over a second, every third one lost; 30 of them shown.
  int delivered = 0;
  for (int i = 0; i < 60; ++i) {
    const std::uint64_t t = t0 + std::uint64_t(i) * 16 * kMs;
    if (i % 3 != 2) {
      rates.delivered(frame(stream, i), t);
      ++delivered;
    }
    if (i % 2 == 0) rates.displayed(t);
  }
  LiveRateFigures f = rates.lastSecond(t0 + 960 * kMs);
  EXPECT_EQ(f.delivered, delivered);
  EXPECT_EQ(f.displayed, 30);
  EXPECT_EQ(f.missing, 19) << "every capture lost after the first frame";

  // Half a second on, only the newer half is left; a second after the last
  // frame, nothing.
  f = rates.lastSecond(t0 + 1450 * kMs);
  EXPECT_LT(f.delivered, delivered);
  EXPECT_GT(f.delivered, 0);
  EXPECT_GT(f.missing, 0);
  f = rates.lastSecond(t0 + 2000 * kMs);
  EXPECT_EQ(f.delivered, 0);
  EXPECT_EQ(f.displayed, 0);
  EXPECT_EQ(f.missing, 0);
}

TEST(LiveRates, ALargeGapCountsInFullAndANewStreamCountsNone) {
  const std::uint64_t t0 = 5000000 * kMs;
  const UID first = UID::create();
  LiveRates rates;
  rates.delivered(frame(first, 10), t0);
  rates.delivered(frame(first, 500), t0 + 10 * kMs);
  EXPECT_EQ(rates.lastSecond(t0 + 20 * kMs).missing, 489);
  // A reopened camera starts again from index 0 in a new stream.
  rates.delivered(frame(UID::create(), 0), t0 + 30 * kMs);
  EXPECT_EQ(rates.lastSecond(t0 + 40 * kMs).missing, 489);
  EXPECT_EQ(rates.lastSecond(t0 + 40 * kMs).delivered, 3);
}

}  // namespace
