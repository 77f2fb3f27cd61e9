/*
 * Checks the main-thread tick loop. A post from a worker thread wakes a waiting runTicksUntil long
 * before its step ends. Wakes posted before a wait are kept but merge into one. A steady loop
 * whose condition never holds returns false once its bound passes.
 */
#include "core/async/tick_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/async/main_wake.h"
#include "core/async/scheduler.h"

namespace {

// Without a wake the loop would sleep through this whole step.
constexpr int kLongStepMs = 60000;
constexpr int kBoundMs = 120000;

TEST(TickLoop, AResultFromAWorkerIsTakenWithoutWaitingForTheStep) {
  recordMainThread();
  std::atomic<bool> handed{false};
  const auto start = std::chrono::steady_clock::now();
  std::thread worker([&] {
    handed = true;
    postToMain([] {});
  });
  const bool done = runTicksUntil(
      [&] { return handed.load(); }, kBoundMs, TickPace::OnResults, kLongStepMs);
  worker.join();
  EXPECT_TRUE(done);
  // Finishing in less than one full step shows the loop did not sleep the step out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLongStepMs));
}

TEST(TickLoop, AWakeBeforeTheWaitIsNotLostAndCountsOnce) {
  postToMain([] {});
  postToMain([] {});
  const auto soon = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  // Two posts before any wait leave a wake pending, so this wait returns true at once.
  EXPECT_TRUE(waitForMainWake(soon));
  // Both wakes were one: the next wait runs to its deadline.
  EXPECT_FALSE(waitForMainWake(std::chrono::steady_clock::now() + std::chrono::milliseconds(20)));
}

TEST(TickLoop, ASteadyLoopEndsAtItsBound) {
  int ticks = 0;
  // With a 50 ms bound and a 10 ms step, the condition is asked at least twice before the loop
  // gives up with false.
  EXPECT_FALSE(runTicksUntil(
      [&] {
        ++ticks;
        return false;
      },
      50, TickPace::Steady, 10));
  EXPECT_GE(ticks, 2);
}

}  // namespace
