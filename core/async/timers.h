#pragma once
// Callback timers and timer futures.

#include <cstdint>
#include <functional>

#include "core/async/future.h"

// Registers a callback run on the main thread (from coreTick) at most once
// per step, every `periodMicros` counted from the end of the previous run.
// Callable from any thread; returns the new id (ids start at 1, never reused).
int addTimer(std::uint64_t periodMicros, std::function<void()> callback);

// Callable from any thread, also from inside a timer callback. Unknown ids
// are ignored. Called from a thread other than the main thread, it returns
// only once a run of the timer's callback in progress has finished.
void removeTimer(int id);

// A future that notifies once per elapsed period while polled; reading its
// value yields the time of the read (nowMicros).
class TimerFutureImpl : public FutureImpl {
 public:
  explicit TimerFutureImpl(int periodMicros) : period_(periodMicros) {}
  void activate() override;
  void poll() override;
  void stop() override;
  bool isReady() const override { return true; }
  void* value() override;

 private:
  std::int32_t period_;
  std::uint64_t lastFiring_ = 0;
  std::uint64_t cell_ = 0;
};

// Already queued for activation: it notifies at its first poll.
Future_<std::uint64_t> makeTimerFuture(int periodMicros);

// Owns a callback timer for its lifetime.
class ScopedTimer {
 public:
  ScopedTimer() = default;
  ScopedTimer(std::uint64_t periodMicros, std::function<void()> cb) : id_(addTimer(periodMicros, std::move(cb))) {}
  ScopedTimer(const ScopedTimer&) = delete;
  ScopedTimer& operator=(const ScopedTimer&) = delete;
  ScopedTimer(ScopedTimer&& o) noexcept : id_(o.id_) { o.id_ = 0; }
  ScopedTimer& operator=(ScopedTimer&& o) noexcept {
    if (this != &o) { reset(); id_ = o.id_; o.id_ = 0; }
    return *this;
  }
  ~ScopedTimer() { reset(); }
  void reset() {
    if (id_) removeTimer(id_);
    id_ = 0;
  }
  int id() const { return id_; }

 private:
  int id_ = 0;
};
