/*
 * Coalesces writes: write stores the program filled with the value as the single waiting one. pump
 * starts it only when no run is pending, and the watcher re-enters pump when a run finishes.
 * Writes of 5, 6 and 7 during one run leave only 7 to run next.
 */
#include "core/camera/write_coalescer.h"

#include "core/async/function_future.h"
#include "core/device/device.h"

WriteCoalescer::WriteCoalescer(DeviceImpl* device, const char* program)
    : device_(device), program_(parseRegisterProgram(program)) {}

WriteCoalescer::~WriteCoalescer() { runningWatch_.clear(); }

void WriteCoalescer::write(std::uint32_t value) {
  waiting_ = program_;
  fillPlaceholder(waiting_, 0, value);
  isWaiting_ = true;
  pump();
}

void WriteCoalescer::pump() {
  if (running_ && !running_.isReady()) return;
  if (running_) {
    // Done: let it go, outside the notification pass it may be in.
    deferRelease(std::move(runningWatch_));
    deferRelease(std::move(running_));
  }
  if (!isWaiting_) return;
  isWaiting_ = false;
  running_ = device_->runRegisterProgram(waiting_);
  runningWatch_ = functionFuture({running_}, [this]() { pump(); }, false);
  if (running_.isReady()) pump();
}
