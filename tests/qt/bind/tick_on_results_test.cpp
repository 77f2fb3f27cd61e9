#include "qt/bind/tick_on_results.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>
#include <thread>

#include "core/async/main_tick.h"
#include "core/async/main_wake.h"
#include "core/async/scheduler.h"

namespace {

int g_ticks = 0;
TickHookRegistration countTicks(TickStage::FileDelivery, [] { ++g_ticks; });

// A worker's wake, then whatever it posted: there is no timer in this test
// program, so every tick seen comes from a wake.
int ticksFromAWorkersWake() {
  const int before = g_ticks;
  std::thread([] { postToMain([] {}); }).join();
  QCoreApplication::processEvents();
  return g_ticks - before;
}

TEST(TickOnResults, AWakeTicksOnceWhileOneLivesAndNeverAfter) {
  recordMainThread();
  // A wake left over from before (nobody listening) holds nothing back.
  postToMain([] {});
  auto tick = std::make_unique<TickOnResults>();
  EXPECT_EQ(ticksFromAWorkersWake(), 1);
  EXPECT_EQ(ticksFromAWorkersWake(), 1);  // the tick took the first wake, so the next one counts again
  tick.reset();
  EXPECT_EQ(ticksFromAWorkersWake(), 0);
}

}  // namespace
