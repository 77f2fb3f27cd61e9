/*
 * Shares one WorkerPool of encoding threads among image exporters and wraps each encoding job in a
 * future. The constructor submits encodeImage. Its completion stores the buffer and the failure
 * flag, marks the future ready, notifies the listeners and then calls onReady. Destroying the
 * future before that cancels the job.
 */
#include "core/export/image_export_pool.h"

#include <utility>

#include "core/export/export_log.h"

std::shared_ptr<WorkerPool> ImageExportPool::acquire() {
  static std::weak_ptr<WorkerPool> current;
  WorkerPool::Options options(kThreads, "image-encode");
  options.onCancelled = [](int) { LUMARO_INFO(lcExport) << "IMAGE CANCEL"; };
  return WorkerPool::shared(current, options);
}

ImageEncodeFutureImpl::ImageEncodeFutureImpl(std::shared_ptr<WorkerPool> pool, const std::string& format,
                                             Image image)
    : pool_(std::move(pool)) {
  // Format and image are captured by value, so the job keeps its own copies for the worker.
  job_ = pool_->submit([format, image]() mutable { return encodeImage(format, std::move(image)); },
                       [this](int, EncodeResult result) {
                         if (result.failed) LUMARO_WARNING(lcExport) << "failed to encode image";
                         // The reactions may drop this future; it lives until the end of this call.
                         FutureHandle self = FutureHandle::share(this);
                         buffer_ = std::move(result.buffer);
                         failed_ = result.failed;
                         ready_ = true;
                         notifyListeners(this);
                         if (onReady_) onReady_();
                       });
}

ImageEncodeFutureImpl::~ImageEncodeFutureImpl() {
  // Once ready, the job has been delivered, so there is nothing left to cancel.
  if (!ready_) pool_->cancel(job_);
}
