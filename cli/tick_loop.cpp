#include "cli/tick_loop.h"

#include <chrono>
#include <thread>

#include "core/async/main_tick.h"

bool runTicksUntil(const std::function<bool()>& done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto next = Clock::now();
  while (true) {
    runMainTick();
    if (done()) return true;
    if (Clock::now() >= end) return false;
    // A steady pace: a slow tick does not push the later ones back.
    next += std::chrono::milliseconds(kCliTickMs);
    const auto now = Clock::now();
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
}

void runTicksFor(int ms) {
  runTicksUntil([] { return false; }, ms);
}
