#include "core/async/main_wake.h"

#include <condition_variable>
#include <mutex>

namespace {
// Shared by every thread: the lock guards `woken`.
struct Wake {
  std::mutex lock;
  std::condition_variable changed;
  bool woken = false;
};
Wake& wake() {
  static Wake* w = new Wake;  // worker threads may still wake it while statics are destroyed
  return *w;
}
}  // namespace

void wakeMainLoop() {
  Wake& w = wake();
  {
    std::lock_guard<std::mutex> g(w.lock);
    if (w.woken) return;
    w.woken = true;
  }
  w.changed.notify_one();
}

bool waitForMainWake(std::chrono::steady_clock::time_point deadline) {
  Wake& w = wake();
  std::unique_lock<std::mutex> g(w.lock);
  const bool woken = w.changed.wait_until(g, deadline, [&] { return w.woken; });
  w.woken = false;
  return woken;
}
