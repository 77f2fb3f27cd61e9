#pragma once
// The event loop of programs without a window (the command-line tool, the
// benchmarks): the application tick (runMainTick) at a steady pace, and
// the work that other threads post to the main thread (postToMain) as soon
// as it is posted. Main thread only.

#include <functional>

constexpr int kLoopTickMs = 30;

enum class TickPace {
  Steady,     // one tick per step; posted work runs in between as it comes
  OnResults,  // a whole tick as soon as a worker posts a result
};

// Ticks until `done` holds (checked after every tick) or `timeoutMs` has
// passed; true when `done` held. Also checked after posted work ran.
bool runTicksUntil(const std::function<bool()>& done, int timeoutMs, TickPace pace = TickPace::Steady,
                   int stepMs = kLoopTickMs);
// Ticks for `ms` milliseconds.
void runTicksFor(int ms);
