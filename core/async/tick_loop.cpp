#include "core/async/tick_loop.h"

#include <algorithm>
#include <chrono>

#include "core/async/main_tick.h"
#include "core/async/main_wake.h"

bool runTicksUntil(const std::function<bool()>& done, int timeoutMs, TickPace pace, int stepMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto next = Clock::now() + std::chrono::milliseconds(stepMs);
  while (true) {
    runMainTick();
    if (done()) return true;
    auto now = Clock::now();
    if (now >= end) return false;
    // A steady pace: a slow tick does not push the later ones back, and an
    // early tick for a result does not move the next step.
    if (next <= now) {
      next += std::chrono::milliseconds(stepMs);
      if (next < now) next = now;
    }
    const auto until = std::min(next, end);
    // What workers post runs as it comes; at the step (or, for a loop paced
    // on results, at the first post) the whole tick runs.
    while (waitForMainWake(until) && pace == TickPace::Steady) {
      drainMainPosts();
      if (done()) return true;
    }
  }
}

void runTicksFor(int ms) {
  runTicksUntil([] { return false; }, ms);
}
