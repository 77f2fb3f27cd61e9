#pragma once
// The "gltex" -> "local" storage converter: asynchronous texture download.
//
// Reading a texture back stalls the GL pipeline, so the work is split. On
// the main thread each plane texture is copied into a private snapshot (a
// render pass: cheap, and queued on the GPU) and submit returns at once with
// a job number; the process's download thread reads the snapshots into
// staging buffers in its own shared context and, as each one is read, posts
// a delivery to the main thread (postToMain). The delivery hands out the
// finished jobs, in job order, as GLPixelBuffer_ImageStorage whose planes
// are those buffers. Destroying a result returns its download units
// (snapshot, buffer) for the next download.
//
// Threads: submit and cancel from any thread (a submit from another thread
// posts its snapshot to the main thread); snapshots, deliveries and
// completions on the main thread. State::mutex guards the job lists, the
// task queue, the job counter and the rate counters.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "core/async/mutex.h"
#include "core/async/rate_counter.h"
#include "core/gl/gl_download_pool.h"
#include "core/image/image_storage_converter.h"

class GLTextureImage_to_LocalImageStorage : public ImageStorageConverter {
 public:
  // Units come from (and go back to) `pool`.
  explicit GLTextureImage_to_LocalImageStorage(
      std::shared_ptr<GLDownloadUnitPool> pool = std::make_shared<GLDownloadUnitPool>());
  // Jobs not delivered yet are dropped without their completions. Off the
  // main thread this waits for a delivery in progress.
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

  // One delivery, as the posted one does: drops cancelled jobs, delivers the
  // finished jobs at the front of the queue, then takes the snapshots
  // submitted from other threads. Main thread.
  void poll();

  const std::shared_ptr<GLDownloadUnitPool>& pool() const;

 private:
  struct Job {
    int number = 0;
    std::unique_ptr<GLPixelBuffer_ImageStorage> result;  // null: failed
    Completion completion;
  };

  // What the posted deliveries and the download thread's notices hold: the
  // converter may go while they are on their way.
  struct State {
    explicit State(std::shared_ptr<GLDownloadUnitPool> p) : pool(std::move(p)) {}

    const std::shared_ptr<GLDownloadUnitPool> pool;
    // Cleared by the converter's destructor: a delivery whose completion
    // destroyed the converter stops at once, and later ones do nothing.
    std::atomic<bool> alive{true};
    // Held by a delivery for its whole run (main thread), so a destructor on
    // another thread waits for it.
    Mutex delivering;
    bool inDelivery = false;  // main thread: a completion's nested loop skips

    Mutex mutex;
    std::deque<Job> pending LUMARO_GUARDED_BY(mutex);  // in job order
    std::set<int> cancelled LUMARO_GUARDED_BY(mutex);  // of jobs queued or pending
    std::set<int> queued LUMARO_GUARDED_BY(mutex);     // submitted, snapshot not taken yet
    std::deque<std::function<void()>> tasks LUMARO_GUARDED_BY(mutex);
    int nextJob LUMARO_GUARDED_BY(mutex) = 1;
    bool deliveryPosted LUMARO_GUARDED_BY(mutex) = false;
    RateCounter submitRate LUMARO_GUARDED_BY(mutex);
    RateCounter completeRate LUMARO_GUARDED_BY(mutex);
  };

  // Any thread: posts one delivery unless one is on its way.
  static void postDelivery(const std::shared_ptr<State>& state);
  static void deliver(const std::shared_ptr<State>& state);
  // Main thread: snapshot of every plane, downloads requested, job queued.
  static void snapshot(const std::shared_ptr<State>& state, int number, const std::shared_ptr<ImageStorage>& source,
                       Completion completion);
  static void runTasks(const std::shared_ptr<State>& state);
  // The front job when it may be delivered now.
  static bool frontDeliverable(State& state) LUMARO_REQUIRES(state.mutex);

  const std::shared_ptr<State> state_;
};
