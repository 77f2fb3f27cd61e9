#pragma once
// Drives the Qt event loop and the core scheduler the way the main window
// does, until a condition holds or a time limit passes (no blind sleeps).

#include <functional>

// Runs Qt events and coreTick every ~`stepMs` until `cond` is true; returns
// whether it became true within `timeoutMs`.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000, int stepMs = 5);
// Runs Qt events and coreTick for `ms` milliseconds.
void pumpFor(int ms, int stepMs = 5);
