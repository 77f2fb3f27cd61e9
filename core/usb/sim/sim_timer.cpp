/*
 * Keeps delayed actions in a time-ordered multimap and runs them on one thread that the
 * constructor starts; schedule() adds an entry and wakes it, and stop() clears the queue and
 * joins.
 */
#include "core/usb/sim/sim_timer.h"

SimTimer::SimTimer() : thread_([this] { run(); }) {}

SimTimer::~SimTimer() { stop(); }

void SimTimer::schedule(int delayMs, std::function<void()> action) {
  {
    MutexLocker lock(mutex_);
    if (stop_) return;
    due_.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(action));
  }
  wake_.notify_all();
}

void SimTimer::stop() {
  {
    MutexLocker lock(mutex_);
    stop_ = true;
    due_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void SimTimer::run() {
  MutexLocker lock(mutex_);
  while (!stop_) {
    if (due_.empty()) {
      wake_.wait(lock);
      continue;
    }
    // A copy: while waiting the lock is free, and stop() may clear the
    // entry whose key wait_until still reads.
    const auto when = due_.begin()->first;
    // When woken by a notify (a new entry or stop), the loop starts over and reads the earliest
    // entry again.
    if (wake_.wait_until(lock, when) == std::cv_status::no_timeout) continue;
    auto first = due_.begin();
    if (first == due_.end() || first->first > std::chrono::steady_clock::now()) continue;
    std::function<void()> action = std::move(first->second);
    due_.erase(first);
    lock.unlock();
    // The action runs without the lock, so it can schedule further actions.
    action();
    lock.lock();
  }
}
