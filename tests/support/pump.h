#pragma once
// Runs the application step (runMainTick) every `stepMs` until `cond` holds
// or `timeoutMs` passes; for tests without a Qt event loop.

#include <functional>

bool tickUntil(const std::function<bool()>& cond, int timeoutMs = 5000, int stepMs = 5);
void tickFor(int ms, int stepMs = 5);
