#pragma once
// The texture download thread: one per process, started with the first
// download. It reads snapshot textures into their units' staging buffers in
// a GL context of its own (made through the create-thread-context hook),
// which shares objects with the display's, so the main thread never waits
// for a read-back. A context that no longer shares with the textures it is
// asked for (the display's share group was replaced) is made anew; when no
// context can be had, units finish as failed.
//
// Threads: download() from the main thread; the worker reads. mutex_ guards
// the request queue, the stop flag and the rate counters.

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

#include "core/async/mutex.h"
#include "core/async/rate_counter.h"
#include "core/gl/gl_download_unit.h"

class GLDownloadThread {
 public:
  // The process's thread, started on first use. It is stopped and joined
  // when the Qt application object goes away (or at exit without one).
  static GLDownloadThread& instance();

  // Queues the read of `unit`'s snapshot (prepared on the calling thread,
  // whose share group it belongs to). The unit becomes done when read, and
  // then `done` runs on the download thread (it should only post).
  void download(std::shared_ptr<GLDownloadUnit> unit, std::function<void()> done = {});

  GLDownloadThread(const GLDownloadThread&) = delete;
  GLDownloadThread& operator=(const GLDownloadThread&) = delete;

 private:
  struct Request {
    std::shared_ptr<GLDownloadUnit> unit;
    unsigned texture = 0;
    ImageFormat format = GRAY8;
    GLShareGroupKey group = 0;
    void* fence = nullptr;
    std::function<void()> done;
  };

  GLDownloadThread();
  ~GLDownloadThread();
  static void stopInstance();

  void run();
  void perform(const Request& request);
  // Makes the thread's context one of `group`, replacing one of another
  // group. False when none can be had.
  bool contextFor(GLShareGroupKey group);
  void read(const Request& request);
  void finish(const Request& request, bool failed);

  Mutex mutex_;
  ConditionVariable wake_;
  std::deque<Request> requests_ LUMARO_GUARDED_BY(mutex_);
  bool stop_ LUMARO_GUARDED_BY(mutex_) = false;
  RateCounter submitted_ LUMARO_GUARDED_BY(mutex_);
  RateCounter finished_ LUMARO_GUARDED_BY(mutex_);

  // The worker's own context and its share group.
  void* context_ = nullptr;
  GLShareGroupKey contextGroup_ = 0;
  std::atomic<bool> exited_{false};
  std::thread thread_;
};
