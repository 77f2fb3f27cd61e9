#include "core/async/main_wake.h"

#include <condition_variable>
#include <mutex>
#include <utility>

namespace {
// Shared by every thread: the lock guards `woken` and `listener`.
struct Wake {
  std::mutex lock;
  std::condition_variable changed;
  bool woken = false;
  std::function<void()> listener;
};
Wake& wake() {
  static Wake* w = new Wake;  // worker threads may still wake it while statics are destroyed
  return *w;
}
}  // namespace

void wakeMainLoop() {
  Wake& w = wake();
  std::lock_guard<std::mutex> g(w.lock);
  if (w.woken) return;
  w.woken = true;
  w.changed.notify_one();
  // Under the lock: a listener being replaced is never called afterwards.
  if (w.listener) w.listener();
}

bool waitForMainWake(std::chrono::steady_clock::time_point deadline) {
  Wake& w = wake();
  std::unique_lock<std::mutex> g(w.lock);
  const bool woken = w.changed.wait_until(g, deadline, [&] { return w.woken; });
  w.woken = false;
  return woken;
}

void setMainWakeListener(std::function<void()> listener) {
  Wake& w = wake();
  std::function<void()> old;
  {
    std::lock_guard<std::mutex> g(w.lock);
    old = std::move(w.listener);
    w.listener = std::move(listener);
    // A wake nobody took (from a time without a listener) would hold back
    // every later one.
    w.woken = false;
  }
  // `old` goes here, outside the lock.
}

bool takeMainWake() {
  Wake& w = wake();
  std::lock_guard<std::mutex> g(w.lock);
  return std::exchange(w.woken, false);
}
