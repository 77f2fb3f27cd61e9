#pragma once
// Worker threads for export work that comes before encoding (the colour
// stage): jobs run first-in first-out on the workers, and each result is
// handed to its completion on the main thread, once per core step. One pool
// exists while any holder keeps it; the last holder's release joins the
// workers.
//
// Owned by the main thread; mutex_ guards queue_, done_, cancelled_ and
// stopping_, the only state the workers touch.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/async/timers.h"
#include "core/image/image.h"

class ExportWorkerPool : public std::enable_shared_from_this<ExportWorkerPool> {
 public:
  // Runs on a worker; an exception gives an empty image.
  using Work = std::function<Image()>;
  // Runs on the main thread with (job number, the work's result).
  using Completion = std::function<void(int, Image)>;

  // The process's pool (one worker per processor, at least two and at most
  // eight), created on first use. Main thread.
  static std::shared_ptr<ExportWorkerPool> acquire();

  explicit ExportWorkerPool(int threads);
  // Stops the workers once their current job is done (queued jobs do not
  // run) and joins them. Completions still due do not run.
  ~ExportWorkerPool();
  ExportWorkerPool(const ExportWorkerPool&) = delete;
  ExportWorkerPool& operator=(const ExportWorkerPool&) = delete;

  // Queues the work; returns its job number (from 1). Main thread.
  int submit(Work work, Completion completion);
  // The job's completion will not run (a job already taken still runs).
  // Main thread.
  void cancel(int job);
  // Runs the completions of the finished jobs. Main thread (a timer calls
  // it every core step).
  void deliver();
  int threads() const { return int(workers_.size()); }

 private:
  struct Job {
    int number = 0;
    Work work;
    Completion completion;
  };
  struct Done {
    int number = 0;
    Image result;
    Completion completion;
  };

  void workerLoop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Done> done_;
  std::set<int> cancelled_;
  bool stopping_ = false;
  int nextJob_ = 1;  // main thread only
  std::vector<std::thread> workers_;
  ScopedTimer delivery_;  // runs deliver every core step
};
