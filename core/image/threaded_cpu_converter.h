#pragma once
// A pixel-format converter that runs its conversion on a pool of worker
// threads and delivers the results on the main thread, in job order, as
// soon as they are done. Subclasses provide the conversion (convertImage),
// which runs on the workers and reads only its input image.
//
// Threads: submit and cancel from any thread; workers convert; completions
// run on the main thread. The pool keeps the shared state under its lock.

#include "core/async/worker_pool.h"
#include "core/image/image_converter.h"

class ThreadedCPUConverter : public ImageConverter {
 public:
  // Starts `threads` workers (at least one).
  explicit ThreadedCPUConverter(int threads);
  // Calls shutdown(): undelivered jobs are dropped without their completions.
  ~ThreadedCPUConverter() override;

  // Queues the image and returns its job number (1, 2, ...).
  int submit(const Image& image, Completion completion) override;
  // That job's completion will not be called (a job not yet started is not
  // converted); later jobs are not held up.
  void cancel(int job) override;

 protected:
  // The conversion, on a worker thread. An exception is reported on the
  // error stream and delivered as an empty image.
  virtual Image convertImage(const Image& input) = 0;

  // Joins the workers. A subclass calls it first thing in its destructor,
  // so no worker is inside convertImage while the subclass is taken apart.
  // Idempotent.
  void shutdown();

 private:
  Image convertReporting(const Image& input);

  WorkerPool pool_;
};
