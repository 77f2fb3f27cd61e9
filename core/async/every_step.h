#pragma once
// Runs a function at every core step while it lives. Unlike a timer
// callback, which runs under the timer lock, the function may add and
// remove timers and may drop this object. Main thread only.

#include <functional>

#include "core/async/future.h"

class EveryStep {
 public:
  EveryStep() = default;
  explicit EveryStep(std::function<void()> step);
  // stop().
  ~EveryStep();
  EveryStep(const EveryStep&) = delete;
  EveryStep& operator=(const EveryStep&) = delete;
  EveryStep(EveryStep&&) noexcept = default;
  EveryStep& operator=(EveryStep&& other) noexcept;

  // No further step runs. Idempotent; also from inside the step.
  void stop();

 private:
  FutureHandle stepper_;  // a polled future
};
