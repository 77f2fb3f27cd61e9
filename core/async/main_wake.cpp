#include "core/async/main_wake.h"

#include <deque>
#include <utility>

#include "core/async/mutex.h"

namespace {
// Shared by every thread.
struct MainPosts {
  Mutex lock;
  ConditionVariable changed;  // woken went true
  std::deque<std::function<void()>> queue LUMARO_GUARDED_BY(lock);
  bool woken LUMARO_GUARDED_BY(lock) = false;
  std::function<void()> listener LUMARO_GUARDED_BY(lock);
};
MainPosts& posts() {
  static MainPosts* p = new MainPosts;  // worker threads may still post while statics are destroyed
  return *p;
}
}  // namespace

namespace {

// Wakes the loop unless it is woken already; `work`, when given, is queued
// first.
void wake(MainPosts& p, std::function<void()>* work) {
  {
    MutexLocker g(p.lock);
    if (work) p.queue.push_back(std::move(*work));
    if (p.woken) return;
    p.woken = true;
    // Under the lock: a listener being replaced is never called afterwards.
    if (p.listener) p.listener();
  }
  // After the lock, so that the woken loop does not at once wait for it.
  // The posts outlive every thread, so this is safe once unlocked.
  p.changed.notify_one();
}

}  // namespace

void postToMain(std::function<void()> work) { wake(posts(), &work); }

int drainMainPosts() { return drainMainPosts(std::chrono::steady_clock::time_point::max()); }

int drainMainShare() { return drainMainPosts(std::chrono::steady_clock::now() + kMainDrainShare); }

int drainMainPosts(std::chrono::steady_clock::time_point until) {
  MainPosts& p = posts();
  std::size_t due = 0;
  {
    MutexLocker g(p.lock);
    due = p.queue.size();
  }
  int ran = 0;
  for (; due > 0; --due) {
    if (ran > 0 && std::chrono::steady_clock::now() >= until) {
      wake(p, nullptr);
      break;
    }
    std::function<void()> work;
    {
      MutexLocker g(p.lock);
      if (p.queue.empty()) break;
      work = std::move(p.queue.front());
      p.queue.pop_front();
    }
    work();
    ++ran;
  }
  return ran;
}

bool waitForMainWake(std::chrono::steady_clock::time_point deadline) {
  MainPosts& p = posts();
  MutexLocker g(p.lock);
  const bool woken = p.changed.wait_until(g, deadline, [&]() LUMARO_NO_THREAD_SAFETY_ANALYSIS { return p.woken; });
  p.woken = false;
  return woken;
}

void setMainWakeListener(std::function<void()> listener) {
  MainPosts& p = posts();
  std::function<void()> old;
  {
    MutexLocker g(p.lock);
    old = std::move(p.listener);
    p.listener = std::move(listener);
    // A wake nobody took (from a time without a listener) would hold back
    // every later one.
    p.woken = false;
  }
  // `old` goes here, outside the lock.
}

bool takeMainWake() {
  MainPosts& p = posts();
  MutexLocker g(p.lock);
  return std::exchange(p.woken, false);
}
