#pragma once
// The event loop of programs without a window (the command-line tool, the
// benchmarks): the application tick (runMainTick) at a steady pace. Main
// thread only.

#include <functional>

constexpr int kLoopTickMs = 10;

enum class TickPace {
  Steady,     // one tick per step
  OnResults,  // also a tick as soon as a worker hands over a result (wakeMainLoop)
};

// Ticks until `done` holds (checked after every tick) or `timeoutMs` has
// passed; true when `done` held.
bool runTicksUntil(const std::function<bool()>& done, int timeoutMs, TickPace pace = TickPace::Steady,
                   int stepMs = kLoopTickMs);
// Ticks for `ms` milliseconds.
void runTicksFor(int ms);
