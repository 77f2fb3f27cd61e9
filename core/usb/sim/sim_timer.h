#pragma once
// Runs delayed actions of the simulated cameras (coming back after a
// reboot) on one thread that it starts and joins.

#include <chrono>
#include <functional>
#include <map>
#include <thread>

#include "core/async/mutex.h"

class SimTimer {
 public:
  SimTimer();
  ~SimTimer();
  SimTimer(const SimTimer&) = delete;
  SimTimer& operator=(const SimTimer&) = delete;

  void schedule(int delayMs, std::function<void()> action);
  // Drops what is still waiting and joins the thread.
  void stop();

 private:
  void run();

  Mutex mutex_;
  ConditionVariable wake_;
  bool stop_ LUMARO_GUARDED_BY(mutex_) = false;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_ LUMARO_GUARDED_BY(mutex_);
  std::thread thread_;
};
