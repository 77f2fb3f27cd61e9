#pragma once
// The synchronous form of a converter's submit: blocks the calling thread
// until the completion has run. Internal to the converter interfaces.

#include <utility>

#include "core/async/mutex.h"

// `submit` receives the completion callable (int job, Result) and passes it to
// the converter. Waits forever when the converter never completes the job.
template <class Result, class Submit>
Result waitForCompletion(Submit&& submit) {
  Mutex mutex;
  ConditionVariable done;
  bool finished = false;  // guarded by mutex
  Result result{};        // guarded by mutex
  submit([&](int, Result r) {
    MutexLocker lock(mutex);
    result = std::move(r);
    finished = true;
    // Notified under the lock: the waiter cannot return and destroy the
    // condition variable before this call is over.
    done.notify_one();
  });
  MutexLocker lock(mutex);
  done.wait(lock, [&] { return finished; });
  return result;
}
