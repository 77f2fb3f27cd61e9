#include "core/export/export_worker_pool.h"

#include <algorithm>
#include <exception>

#include "core/async/main_wake.h"

std::shared_ptr<ExportWorkerPool> ExportWorkerPool::acquire() {
  static std::weak_ptr<ExportWorkerPool> current;
  std::shared_ptr<ExportWorkerPool> pool = current.lock();
  if (!pool) {
    const int processors = int(std::thread::hardware_concurrency());
    pool = std::make_shared<ExportWorkerPool>(std::clamp(processors, 2, 8));
    current = pool;
  }
  return pool;
}

ExportWorkerPool::ExportWorkerPool(int threads) {
  delivery_ = ScopedTimer(0, [this] {
    // A completion may drop the pool's last other holder: it goes only
    // after the delivery.
    std::shared_ptr<ExportWorkerPool> keep = weak_from_this().lock();
    deliver();
  });
  for (int i = 0; i < std::max(threads, 1); ++i) workers_.emplace_back([this] { workerLoop(); });
}

ExportWorkerPool::~ExportWorkerPool() {
  delivery_.reset();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

int ExportWorkerPool::submit(Work work, Completion completion) {
  const int number = nextJob_++;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({number, std::move(work), std::move(completion)});
  }
  wake_.notify_one();
  return number;
}

void ExportWorkerPool::cancel(int job) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A job still queued goes at once; one a worker holds is dropped when done.
  auto queued = std::find_if(queue_.begin(), queue_.end(), [job](const Job& j) { return j.number == job; });
  if (queued != queue_.end()) {
    queue_.erase(queued);
    return;
  }
  cancelled_.insert(job);
}

void ExportWorkerPool::workerLoop() {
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
    Image result;
    try {
      result = job.work();
    } catch (const std::exception&) {
      // No picture (out of memory, a format the work does not take): the
      // completion sees an empty image.
    }
    job.work = nullptr;  // whatever the work holds goes on this thread, not under the lock
    lock.lock();
    done_.push_back({job.number, std::move(result), std::move(job.completion)});
    wakeMainLoop();
  }
}

void ExportWorkerPool::deliver() {
  std::vector<Done> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(done_);
  }
  for (Done& d : batch) {
    {
      // Checked per entry: an earlier completion may have cancelled this one.
      std::lock_guard<std::mutex> lock(mutex_);
      if (cancelled_.erase(d.number) > 0) continue;
    }
    if (d.completion) d.completion(d.number, std::move(d.result));
  }
}
