#pragma once
// Runs delayed actions of the simulated cameras (coming back after a
// reboot) on one thread that it starts and joins.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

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

  // Guards stop_ and due_.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> due_;
  std::thread thread_;
};
