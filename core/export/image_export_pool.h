#pragma once
// The encoding threads shared by every image exporter: eight workers, a
// first-in first-out job queue, and a done list delivered on the main thread
// once per core step by a polled future. One pool exists while any holder
// keeps it; the last holder's release stops and joins the workers.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/async/dispatch.h"
#include "core/async/future.h"
#include "core/export/image_encode.h"
#include "core/export/record_export_buffer.h"
#include "core/image/image.h"

class ImageExportPool : public std::enable_shared_from_this<ImageExportPool> {
 public:
  static constexpr int kThreads = 8;
  // (job number, the file bytes (null when the image gave no file) and
  // whether the encoder failed).
  using Completion = Dispatch2<void, int, EncodeResult>;

  // The process's pool, created on first use. Main thread.
  static std::shared_ptr<ImageExportPool> acquire();

  ImageExportPool();
  // Stops the workers once their current job is done (queued jobs are not
  // encoded) and joins them; jobs that finished meanwhile are delivered one
  // last time (a cancelled one writes its "IMAGE CANCEL" line).
  ~ImageExportPool();
  ImageExportPool(const ImageExportPool&) = delete;
  ImageExportPool& operator=(const ImageExportPool&) = delete;

  // Queues the image for encoding as `format` ("PNG" or "JPG"); the
  // completion runs on the main thread at a later core step. Main thread;
  // returns the job number (from 1).
  int submit(const std::string& format, Image image, std::unique_ptr<Completion> completion);
  // The job's completion will not run; a job a worker has already taken is
  // still encoded, and its delivery writes "IMAGE CANCEL". Main thread.
  void cancel(int job);
  // Runs the completions of the finished jobs. Main thread (the polled
  // future calls it every core step).
  void deliver();

 private:
  struct Job {
    int number = 0;
    std::string format;
    Image image;
    std::unique_ptr<Completion> completion;
  };
  struct Done {
    int number = 0;
    EncodeResult result;
    std::unique_ptr<Completion> completion;
  };

  void workerLoop();

  std::mutex mutex_;  // guards queue_, done_, cancelled_, stopping_
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<Done> done_;
  std::set<int> cancelled_;
  bool stopping_ = false;
  int nextJob_ = 1;  // main thread only
  std::vector<std::thread> workers_;
  FutureHandle delivery_;
};

// An encoding job as a future: ready with the file bytes (null when the image
// gave no file). Destroying it before it is ready cancels the job. Main
// thread only.
class ImageEncodeFutureImpl : public FutureImpl {
 public:
  ImageEncodeFutureImpl(std::shared_ptr<ImageExportPool> pool, const std::string& format, Image image);
  ~ImageEncodeFutureImpl() override;
  void* value() override { return &buffer_; }
  // Called once the result is in, after the listeners were notified.
  void setOnReady(std::function<void()> onReady) { onReady_ = std::move(onReady); }
  // The encoder refused the image (once ready).
  bool failed() const { return failed_; }

 private:
  std::shared_ptr<ImageExportPool> pool_;
  std::function<void()> onReady_;
  std::shared_ptr<const RecordExportBuffer> buffer_;
  bool failed_ = false;
  int job_ = 0;
};
