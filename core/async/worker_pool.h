#pragma once
// Worker threads for jobs the main thread hands out: each job runs on a
// worker, first in first out, and its completion runs on the main thread in
// job order, however the workers finish. Finished jobs go back by
// postToMain, so the main loop takes them as soon as they are done.
//
// Cancelling: a job that no worker has taken never runs; one already
// running finishes and its result is dropped. Either way its completion
// never runs; the pool's cancellation hook runs in its place, in job order.
//
// Threads: construction, submit, cancel, stop and destruction on the main
// thread (submit and cancel also from others); work on the workers;
// completions and the hook on the main thread. State::mutex guards what
// the workers share with the main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/async/mutex.h"

class WorkerPool {
 public:
  struct Options {
    Options() = default;
    Options(int threadCount, const char* threadName) : threads(threadCount), name(threadName) {}

    int threads = 1;               // at least one
    const char* name = "worker";   // the threads' name (a string literal)
    bool lowPriority = false;      // below normal, so USB reception and the UI stay responsive
    // Above zero: a job submitted while this many wait pushes the oldest
    // waiting one out (cancelled), so the newest is never lost.
    std::size_t maxWaiting = 0;
    // Main thread, with the job number, in place of a cancelled job's
    // completion.
    std::function<void(int)> onCancelled;
  };

  explicit WorkerPool(Options options);
  // stop().
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The pool `slot` holds while any holder keeps it, made with `options` on
  // first use. Main thread.
  static std::shared_ptr<WorkerPool> shared(std::weak_ptr<WorkerPool>& slot, const Options& options);

  // Queues `work` (a callable returning R, run on a worker; an exception
  // gives R's default value) and returns the job number (1, 2, ...);
  // `completion` runs on the main thread with (job number, the result).
  template <class Work, class Completion>
  int submit(Work work, Completion completion) {
    using R = std::decay_t<std::invoke_result_t<Work&>>;
    auto result = std::make_shared<R>();
    return enqueue([work = std::move(work), result]() mutable { *result = work(); },
                   [completion = std::move(completion), result](int job) mutable {
                     completion(job, std::move(*result));
                   });
  }

  void cancel(int job);
  // Stops the workers once their current job is done (waiting jobs never
  // run) and joins them; no completion or hook runs afterwards, also when
  // called from inside one. Idempotent.
  void stop();

  int threads() const { return int(workers_.size()); }
  // Jobs pushed out by maxWaiting.
  std::uint64_t pushedOut() const;

 private:
  struct Job {
    int number = 0;
    std::function<void()> run;             // worker
    std::function<void(int)> complete;     // main thread
  };
  struct State {
    explicit State(Options o) : options(std::move(o)) {}
    const Options options;
    mutable Mutex mutex;
    ConditionVariable wake;  // a job was queued, or stopping was set
    std::deque<Job> waiting LUMARO_GUARDED_BY(mutex);
    // Finished (or cancelled before they ran) and not yet delivered, by job
    // number; an empty completion marks a job that never ran.
    std::map<int, std::function<void(int)>> finished LUMARO_GUARDED_BY(mutex);
    std::set<int> cancelled LUMARO_GUARDED_BY(mutex);  // taken by a worker, then cancelled
    int nextJob LUMARO_GUARDED_BY(mutex) = 1;
    int nextDelivery LUMARO_GUARDED_BY(mutex) = 1;
    bool deliveryPosted LUMARO_GUARDED_BY(mutex) = false;
    bool stopping LUMARO_GUARDED_BY(mutex) = false;
    std::uint64_t pushedOut LUMARO_GUARDED_BY(mutex) = 0;

    // True when the next job in order is there and no delivery is posted
    // yet: it is then marked posted, and the caller posts one (postDelivery)
    // once it has let go of the lock, so that the woken main thread does
    // not at once wait for it.
    bool deliveryDue() LUMARO_REQUIRES(mutex);
    static void postDelivery(const std::shared_ptr<State>& self) LUMARO_EXCLUDES(self->mutex);
  };

  int enqueue(std::function<void()> run, std::function<void(int)> complete);
  static void work(const std::shared_ptr<State>& state);
  static void deliver(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::vector<std::thread> workers_;  // main thread
};
