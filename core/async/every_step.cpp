/*
 * EveryStep owns a polled StepFutureImpl, and its poll runs the step once per scheduler step. stop
 * marks it halted and removes it from the polled set before dropping the handle.
 */
#include "core/async/every_step.h"

#include <utility>

#include "core/async/scheduler.h"

namespace {

class StepFutureImpl : public FutureImpl {
 public:
  explicit StepFutureImpl(std::function<void()> step) : step_(std::move(step)) { startPolling(this); }
  void poll() override {
    // The step may drop the last handle to this future.
    FutureHandle self = FutureHandle::share(this);
    if (!stopped_) step_();
  }
  void halt() {
    stopped_ = true;
    stopPolling(this);
  }

 private:
  std::function<void()> step_;
  bool stopped_ = false;
};

}  // namespace

EveryStep::EveryStep(std::function<void()> step)
    : stepper_(FutureHandle::adopt(new StepFutureImpl(std::move(step)))) {}

EveryStep::~EveryStep() { stop(); }

EveryStep& EveryStep::operator=(EveryStep&& other) noexcept {
  if (this != &other) {
    // The current step halts before the other's is taken over.
    stop();
    stepper_ = std::move(other.stepper_);
  }
  return *this;
}

void EveryStep::stop() {
  if (stepper_) static_cast<StepFutureImpl*>(stepper_.get())->halt();
  stepper_.clear();
}
