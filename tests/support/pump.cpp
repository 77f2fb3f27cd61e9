/*
 * Polling helpers for tests without a Qt event loop: tickUntil alternates runMainTick, the
 * condition and a short sleep; tickFor never stops early; postsUntil only drains posted work.
 */
#include "tests/support/pump.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/async/main_tick.h"
#include "core/async/main_wake.h"

bool tickUntil(const std::function<bool()>& cond, int timeoutMs, int stepMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    runMainTick();
    if (cond()) return true;
    // The tick and the check run once even when the deadline has already passed.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
  }
}

void tickFor(int ms, int stepMs) {
  tickUntil([] { return false; }, ms, stepMs);
}

bool postsUntil(const std::function<bool()>& cond, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // Wakes at most every 50 ms or at the deadline, so the condition is rechecked even if nothing
    // is posted.
    waitForMainWake(std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
    drainMainPosts();
  }
  return true;
}
