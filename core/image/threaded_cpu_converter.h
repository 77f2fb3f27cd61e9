#pragma once
// A pixel-format converter that runs its conversion on a pool of worker
// threads and delivers the results on the main thread, in job order, from a
// 10 ms timer. Subclasses provide the conversion (convertImage), which runs
// on the workers and reads only its input image.
//
// Threads: submit and cancel from any thread; workers convert; completions
// run on the main thread. mutex_ (in Shared) guards the job list, the
// finished results, the cancelled set, the job counters and the stop flag.

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/async/timers.h"
#include "core/image/image_converter.h"

class ThreadedCPUConverter : public ImageConverter {
 public:
  // Starts `threads` workers (at least one) and the delivery timer.
  explicit ThreadedCPUConverter(int threads);
  // Calls shutdown(): undelivered jobs are dropped without their completions.
  ~ThreadedCPUConverter() override;

  // Queues the image and returns its job number (1, 2, ...).
  int submit(const Image& image, Completion completion) override;
  // That job's completion will not be called; later jobs are not held up.
  void cancel(int job) override;

 protected:
  // The conversion, on a worker thread. An exception is reported on the
  // error stream and delivered as an empty image.
  virtual Image convertImage(const Image& input) = 0;

  // Stops the timer and joins the workers. A subclass calls it first thing
  // in its destructor, so no worker is inside convertImage while the
  // subclass is taken apart. Idempotent.
  void shutdown();

 private:
  struct Job {
    int number = 0;
    Image image;
    Completion completion;
  };
  struct Shared;

  void work();
  static void deliver(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
  ScopedTimer delivery_;
};
