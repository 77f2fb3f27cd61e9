#pragma once
// The command-line tool's event loop: the application tick (runMainTick) at
// a steady pace. Main thread only.

#include <functional>

constexpr int kCliTickMs = 10;

// Ticks until `done` holds (checked after every tick) or `timeoutMs` has
// passed; true when `done` held.
bool runTicksUntil(const std::function<bool()>& done, int timeoutMs);
// Ticks for `ms` milliseconds.
void runTicksFor(int ms);
