#pragma once
// A mutex, its scoped lock and a condition variable that the compiler's
// thread-safety analysis understands: members marked
// LUMARO_GUARDED_BY(mutex_) can only be touched with mutex_ held, and a
// function marked LUMARO_REQUIRES(mutex_) only called with it held. The
// standard library's types carry no such attributes.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/async/thread_annotations.h"

class LUMARO_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() LUMARO_ACQUIRE() { mutex_.lock(); }
  void unlock() LUMARO_RELEASE() { mutex_.unlock(); }
  bool try_lock() LUMARO_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLocker;
  std::mutex mutex_;
};

// Holds the mutex from construction to destruction, with unlock() and
// relock() for work done outside it in between.
class LUMARO_SCOPED_CAPABILITY MutexLocker {
 public:
  explicit MutexLocker(Mutex& mutex) LUMARO_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLocker() LUMARO_RELEASE() = default;
  MutexLocker(const MutexLocker&) = delete;
  MutexLocker& operator=(const MutexLocker&) = delete;

  void unlock() LUMARO_RELEASE() { lock_.unlock(); }
  void lock() LUMARO_ACQUIRE() { lock_.lock(); }

 private:
  friend class ConditionVariable;
  std::unique_lock<std::mutex> lock_;
};

// Waits release the locker's mutex and hold it again on return, which the
// analysis cannot see; the locker stays held as far as it is concerned.
class ConditionVariable {
 public:
  void notify_one() noexcept { cv_.notify_one(); }
  void notify_all() noexcept { cv_.notify_all(); }

  void wait(MutexLocker& locker) { cv_.wait(locker.lock_); }
  template <class Predicate>
  void wait(MutexLocker& locker, Predicate ready) LUMARO_NO_THREAD_SAFETY_ANALYSIS {
    cv_.wait(locker.lock_, ready);
  }
  template <class Clock, class Duration>
  std::cv_status wait_until(MutexLocker& locker, const std::chrono::time_point<Clock, Duration>& deadline) {
    return cv_.wait_until(locker.lock_, deadline);
  }
  template <class Clock, class Duration, class Predicate>
  bool wait_until(MutexLocker& locker, const std::chrono::time_point<Clock, Duration>& deadline,
                  Predicate ready) LUMARO_NO_THREAD_SAFETY_ANALYSIS {
    return cv_.wait_until(locker.lock_, deadline, ready);
  }
  template <class Rep, class Period>
  std::cv_status wait_for(MutexLocker& locker, const std::chrono::duration<Rep, Period>& timeout) {
    return cv_.wait_for(locker.lock_, timeout);
  }
  template <class Rep, class Period, class Predicate>
  bool wait_for(MutexLocker& locker, const std::chrono::duration<Rep, Period>& timeout,
                Predicate ready) LUMARO_NO_THREAD_SAFETY_ANALYSIS {
    return cv_.wait_for(locker.lock_, timeout, ready);
  }

 private:
  std::condition_variable cv_;
};
