#pragma once
// The "gltex" -> "local" storage converter: asynchronous texture download.
//
// Reading a texture back stalls the GL pipeline, so the work is split. On
// the main thread each plane texture is copied into a private snapshot (a
// render pass: cheap, and queued on the GPU) and submit returns at once with
// a job number; the process's download thread reads the snapshots into
// staging buffers in its own shared context; a poll every 10 ms on the main
// thread hands out finished jobs, in job order, as GLPixelBuffer_ImageStorage
// whose planes are those buffers. Destroying a result returns its download
// units (snapshot, buffer) for the next download.
//
// Threads: submit and cancel from any thread (a submit from another thread
// takes its snapshot at the next poll); snapshots, the poll and completions
// on the main thread. mutex_ guards the job lists, the task queue, the job
// counter and the rate counters.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "core/async/mutex.h"
#include "core/async/rate_counter.h"
#include "core/async/timers.h"
#include "core/gl/gl_download_pool.h"
#include "core/image/image_storage_converter.h"

class GLTextureImage_to_LocalImageStorage : public ImageStorageConverter {
 public:
  // Starts the 10 ms poll. Units come from (and go back to) `pool`.
  explicit GLTextureImage_to_LocalImageStorage(
      std::shared_ptr<GLDownloadUnitPool> pool = std::make_shared<GLDownloadUnitPool>());
  // Jobs not delivered yet are dropped without their completions.
  ~GLTextureImage_to_LocalImageStorage() override;

  // Waits for the download. The main thread, which delivers completions and
  // so cannot wait for one, reads the textures directly in its own context
  // instead (an owning local storage).
  std::unique_ptr<ImageStorage> convert(std::shared_ptr<ImageStorage> source) override;
  // The completion receives the GLPixelBuffer_ImageStorage, or null when the
  // source is no "gltex" storage or cannot be downloaded (no GL context).
  int submit(std::shared_ptr<ImageStorage> source, Completion completion) override;
  // The job's completion is not called; its result is dropped.
  void cancel(int job) override;

  // One poll step: drops cancelled jobs, delivers the finished jobs at the
  // front of the queue, then takes the snapshots submitted from other
  // threads. Main thread; the timer runs it.
  void poll();

  const std::shared_ptr<GLDownloadUnitPool>& pool() const { return pool_; }

 private:
  struct Job {
    int number = 0;
    std::unique_ptr<GLPixelBuffer_ImageStorage> result;  // null: failed
    Completion completion;
  };

  // Main thread: snapshot of every plane, downloads requested, job queued.
  void snapshot(int number, const std::shared_ptr<ImageStorage>& source, Completion completion);
  void runTasks();
  // The front job when it may be delivered now.
  bool frontDeliverable() LUMARO_REQUIRES(mutex_);

  const std::shared_ptr<GLDownloadUnitPool> pool_;
  // Cleared by the destructor, so a poll whose completion destroyed this
  // converter stops at once.
  const std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

  Mutex mutex_;
  std::deque<Job> pending_ LUMARO_GUARDED_BY(mutex_);  // in job order
  std::set<int> cancelled_ LUMARO_GUARDED_BY(mutex_);  // of jobs queued or pending
  std::set<int> queued_ LUMARO_GUARDED_BY(mutex_);     // submitted, snapshot not taken yet
  std::deque<std::function<void()>> tasks_ LUMARO_GUARDED_BY(mutex_);
  int nextJob_ LUMARO_GUARDED_BY(mutex_) = 1;
  RateCounter submitRate_ LUMARO_GUARDED_BY(mutex_);
  RateCounter completeRate_ LUMARO_GUARDED_BY(mutex_);

  ScopedTimer poll_;
};
