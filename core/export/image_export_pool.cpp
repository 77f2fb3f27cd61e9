#include "core/export/image_export_pool.h"

#include <iostream>
#include <utility>

#include "core/async/main_wake.h"
#include "core/async/scheduler.h"
#include "core/export/image_encode.h"

namespace {

// Delivers a pool's finished jobs once per core step while the pool lives.
class PoolDeliveryImpl : public FutureImpl {
 public:
  explicit PoolDeliveryImpl(ImageExportPool* pool) : pool_(pool) { startPolling(this); }
  void poll() override {
    if (!pool_) return;
    // A completion may drop the pool's last other holder: it goes (and
    // this future with it) only after the delivery, as the last thing here.
    std::shared_ptr<ImageExportPool> keep = pool_->shared_from_this();
    keep->deliver();
  }
  void detach() {
    pool_ = nullptr;
    stopPolling(this);
  }

 private:
  ImageExportPool* pool_;
};

}  // namespace

std::shared_ptr<ImageExportPool> ImageExportPool::acquire() {
  static std::weak_ptr<ImageExportPool> current;
  std::shared_ptr<ImageExportPool> pool = current.lock();
  if (!pool) {
    pool = std::make_shared<ImageExportPool>();
    current = pool;
  }
  return pool;
}

ImageExportPool::ImageExportPool() {
  delivery_ = FutureHandle::adopt(new PoolDeliveryImpl(this));
  for (int i = 0; i < kThreads; ++i) workers_.emplace_back([this] { workerLoop(); });
}

ImageExportPool::~ImageExportPool() {
  static_cast<PoolDeliveryImpl*>(delivery_.get())->detach();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
  deliver();
}

int ImageExportPool::submit(const std::string& format, Image image, std::unique_ptr<Completion> completion) {
  Job job;
  job.number = nextJob_++;
  job.format = format;
  job.image = std::move(image);
  job.completion = std::move(completion);
  const int number = job.number;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return number;
}

void ImageExportPool::cancel(int job) {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_.insert(job);
}

void ImageExportPool::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    if (stopping_) return;
    if (queue_.empty()) {
      wake_.wait(lock);
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Done done{job.number, encodeImage(job.format, std::move(job.image)), std::move(job.completion)};
    lock.lock();
    done_.push_back(std::move(done));
    wakeMainLoop();
  }
}

void ImageExportPool::deliver() {
  std::vector<Done> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(done_);
  }
  for (Done& d : batch) {
    // Reported here rather than on the worker, so that the error stream
    // is only ever written from the main thread.
    if (d.result.failed) std::cerr << "failed to encode image" << std::endl;
    bool cancelled = false;
    {
      // Checked per entry: an earlier completion may have cancelled this one.
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = cancelled_.find(d.number);
      if (it != cancelled_.end()) {
        cancelled_.erase(it);
        cancelled = true;
      }
    }
    if (cancelled) {
      std::cerr << "IMAGE CANCEL" << std::endl;
      continue;
    }
    if (d.completion) d.completion->invoke(d.number, std::move(d.result));
  }
}

ImageEncodeFutureImpl::ImageEncodeFutureImpl(std::shared_ptr<ImageExportPool> pool, const std::string& format,
                                             Image image)
    : pool_(std::move(pool)) {
  auto complete = [this](int, EncodeResult result) {
    // The reactions may drop this future; it lives until the end of this call.
    FutureHandle self = FutureHandle::share(this);
    buffer_ = std::move(result.buffer);
    failed_ = result.failed;
    ready_ = true;
    notifyListeners(this);
    if (onReady_) onReady_();
  };
  job_ = pool_->submit(format, std::move(image),
                       std::make_unique<Dispatch2_<void, int, EncodeResult,
                                                   decltype(complete)>>(std::move(complete)));
}

ImageEncodeFutureImpl::~ImageEncodeFutureImpl() {
  if (!ready_) pool_->cancel(job_);
}
