#pragma once
// Runs the application step (runMainTick) every `stepMs` until `cond` holds
// or `timeoutMs` passes; for tests without a Qt event loop.

#include <functional>

// The bound of a wait for something that is sure to happen: generous,
// because a loaded machine (parallel builds, sanitizers) can take seconds
// where an idle one takes milliseconds. A passing test never waits it out,
// so there is no gain in a shorter one; pass a bound only when the wait is
// meant to end without the condition.
constexpr int kPatienceMs = 30000;

bool tickUntil(const std::function<bool()>& cond, int timeoutMs = kPatienceMs, int stepMs = 5);
// Runs the step for `ms`: only for showing that something does NOT happen.
void tickFor(int ms, int stepMs = 5);
// Runs only the work other threads post to the main thread (postToMain),
// as it is posted, with no application step, until `cond` holds or
// `timeoutMs` passes: shows that a result comes back by the post alone.
bool postsUntil(const std::function<bool()>& cond, int timeoutMs = kPatienceMs);
