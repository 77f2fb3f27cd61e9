#pragma once
// A future that runs a frame filter on a worker thread of its own.
//
// Frames come from a source future on the main thread and wait in a short
// input list; the worker (below normal priority) filters the oldest one at a
// time; a callback timer hands the results back on the main thread, where
// every processed frame becomes this future's value in turn, in order.
//
// Filter needs `bool process(const In&, Out&)`: true with a result, false
// when the frame yields none. It is called on the worker only, one frame at
// a time; the filter object is created and destroyed on the main thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/async/function_future.h"
#include "core/async/future.h"
#include "core/async/thread_name.h"
#include "core/async/timers.h"
#include "core/pano/rate_limited_line.h"
#include "core/pano/worker_priority.h"

template <class Filter, class In, class Out>
class ThreadedFilterImpl : public FutureImpl {
 public:
  // At most this many frames wait; a new one pushes out the oldest, so the
  // newest is never lost and latency stays bounded when the worker lags.
  static constexpr std::size_t kMaxWaiting = 3;

  // Main thread. Starts the worker, named `threadName` (a string literal);
  // results are delivered every `periodMs`.
  ThreadedFilterImpl(Future_<In> source, Filter filter, int periodMs, const char* threadName = "filter")
      : filter_(std::move(filter)), source_(std::move(source)), threadName_(threadName) {
    auto onFrame = [this]() {
      if (source_.isReady()) enqueue(source_.value());
    };
    auto* watcher = new FunctionFutureImpl(std::make_unique<LambdaFutureDispatch_<void, decltype(onFrame)>>(onFrame));
    watcher_ = FutureHandle::adopt(watcher);
    if (source_) connect(source_.get(), watcher);
    worker_ = std::thread([this] { run(); });
    timer_ = ScopedTimer(std::uint64_t(periodMs) * 1000u, [this] { deliver(); });
  }

  // Main thread. Frames still waiting or not yet delivered are dropped.
  ~ThreadedFilterImpl() override {
    timer_.reset();
    watcher_.clear();
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
  }

  bool isReady() const override { return hasValue_; }
  void* value() override { return &current_; }

  // Frames pushed out of the full input list.
  std::uint64_t droppedFrames() const {
    std::lock_guard<std::mutex> g(lock_);
    return dropped_;
  }
  // Frames the filter turned into results (delivered or about to be).
  std::uint64_t processedFrames() const {
    std::lock_guard<std::mutex> g(lock_);
    return processed_;
  }

 private:
  // Main thread, on each notification of the source.
  void enqueue(const In& frame) {
    {
      std::lock_guard<std::mutex> g(lock_);
      while (input_.size() >= kMaxWaiting) {
        input_.pop_front();
        ++dropped_;
      }
      input_.push_back(frame);
    }
    wake_.notify_one();
  }

  // Worker thread.
  void run() {
    nameCurrentThread(threadName_);
    lowerCurrentThreadPriority();
    std::unique_lock<std::mutex> g(lock_);
    while (true) {
      wake_.wait(g, [this] { return stop_ || !input_.empty(); });
      if (stop_) return;
      In frame = std::move(input_.front());
      input_.pop_front();
      g.unlock();

      Out result{};
      bool produced = false;
      try {
        produced = filter_.process(frame, result);
      } catch (const std::exception& e) {
        failures_.write(std::string("filter worker: frame dropped: ") + e.what());
      }
      frame = In{};  // the input frame's handles go before the lock is taken

      g.lock();
      if (produced) {
        output_.push_back(std::move(result));
        ++processed_;
      }
    }
  }

  // Main thread, from the timer.
  void deliver() {
    {
      std::lock_guard<std::mutex> g(lock_);
      delivering_.swap(output_);
    }
    if (delivering_.empty()) return;
    addRef();  // a listener may drop the last handle to this future
    for (Out& frame : delivering_) {
      current_ = std::move(frame);
      hasValue_ = true;
      notifyListeners(this);
    }
    delivering_.clear();
    release();
  }

  Filter filter_;  // worker, between construction and destruction
  Future_<In> source_;
  const char* threadName_;
  FutureHandle watcher_;

  mutable std::mutex lock_;  // guards input_, output_, stop_, dropped_, processed_
  std::condition_variable wake_;
  std::deque<In> input_;
  std::vector<Out> output_;
  bool stop_ = false;
  std::uint64_t dropped_ = 0;
  std::uint64_t processed_ = 0;
  RateLimitedLine failures_;  // worker

  std::vector<Out> delivering_;  // main thread
  Out current_{};
  bool hasValue_ = false;

  std::thread worker_;
  ScopedTimer timer_;
};
