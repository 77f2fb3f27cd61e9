#include "core/image/threaded_cpu_converter.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <utility>

namespace {

constexpr std::uint64_t kDeliveryMicros = 10000;

}  // namespace

struct ThreadedCPUConverter::Shared {
  std::mutex mutex;
  std::condition_variable wake;  // a job was queued, or stop was set
  std::deque<Job> jobs;          // waiting for a worker, oldest first
  std::map<int, Job> finished;   // converted, by job number (image = output)
  std::set<int> cancelled;       // not delivered yet
  int nextJob = 1;
  int nextDelivery = 1;
  bool stop = false;
};

ThreadedCPUConverter::ThreadedCPUConverter(int threads) : shared_(std::make_shared<Shared>()) {
  for (int i = 0; i < std::max(1, threads); ++i) workers_.emplace_back([this] { work(); });
  delivery_ = ScopedTimer(kDeliveryMicros, [shared = shared_] { deliver(shared); });
}

ThreadedCPUConverter::~ThreadedCPUConverter() { shutdown(); }

void ThreadedCPUConverter::shutdown() {
  delivery_.reset();
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->wake.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  std::deque<Job> jobs;
  std::map<int, Job> finished;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    jobs.swap(shared_->jobs);
    finished.swap(shared_->finished);
  }
}

int ThreadedCPUConverter::submit(const Image& image, Completion completion) {
  int number = 0;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    number = shared_->nextJob++;
    shared_->jobs.push_back(Job{number, image, std::move(completion)});
  }
  shared_->wake.notify_one();
  return number;
}

void ThreadedCPUConverter::cancel(int job) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  if (job >= shared_->nextDelivery && job < shared_->nextJob) shared_->cancelled.insert(job);
}

void ThreadedCPUConverter::work() {
  Shared& s = *shared_;
  while (true) {
    Job job;
    bool skip = false;
    {
      std::unique_lock<std::mutex> lock(s.mutex);
      s.wake.wait(lock, [&] { return s.stop || !s.jobs.empty(); });
      if (s.stop) return;
      job = std::move(s.jobs.front());
      s.jobs.pop_front();
      skip = s.cancelled.count(job.number) > 0;
    }
    Image output;
    if (!skip) {
      try {
        output = convertImage(job.image);
      } catch (const std::exception& e) {
        std::cerr << "image conversion failed: " << e.what() << std::endl;
      }
    }
    // The input is let go here, on the worker.
    job.image = std::move(output);
    std::lock_guard<std::mutex> lock(s.mutex);
    const int number = job.number;
    s.finished.emplace(number, std::move(job));
  }
}

// Static, holding the shared state: a completion may destroy the converter.
void ThreadedCPUConverter::deliver(const std::shared_ptr<Shared>& shared) {
  Shared& s = *shared;
  while (true) {
    Job job;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.stop) return;
      auto it = s.finished.find(s.nextDelivery);
      if (it == s.finished.end()) return;
      job = std::move(it->second);
      s.finished.erase(it);
      ++s.nextDelivery;
      if (s.cancelled.erase(job.number)) continue;
    }
    job.completion(job.number, job.image);
  }
}
