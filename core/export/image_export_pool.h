#pragma once
// The encoding threads shared by every image exporter: eight workers of
// one WorkerPool, which exists while any holder keeps it; the last holder's
// release stops and joins the workers. A cancelled job writes
// "IMAGE CANCEL" when its turn for delivery comes.

#include <functional>
#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/async/worker_pool.h"
#include "core/export/image_encode.h"
#include "core/export/record_export_buffer.h"
#include "core/image/image.h"

struct ImageExportPool {
  static constexpr int kThreads = 8;
  // The process's pool, created on first use. Main thread.
  static std::shared_ptr<WorkerPool> acquire();
};

// An encoding job as a future: ready with the file bytes (null when the image
// gave no file). Destroying it before it is ready cancels the job. Main
// thread only.
class ImageEncodeFutureImpl : public FutureImpl {
 public:
  ImageEncodeFutureImpl(std::shared_ptr<WorkerPool> pool, const std::string& format, Image image);
  ~ImageEncodeFutureImpl() override;
  void* value() override { return &buffer_; }
  // Called once the result is in, after the listeners were notified.
  void setOnReady(std::function<void()> onReady) { onReady_ = std::move(onReady); }
  // The encoder refused the image (once ready).
  bool failed() const { return failed_; }

 private:
  std::shared_ptr<WorkerPool> pool_;
  std::function<void()> onReady_;
  std::shared_ptr<const RecordExportBuffer> buffer_;
  bool failed_ = false;
  int job_ = 0;
};
