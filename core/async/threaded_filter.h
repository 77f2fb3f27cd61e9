#pragma once
// A future that runs a frame filter on a worker thread of its own.
//
// Frames come from a source future on the main thread and wait in a short
// list; the worker (below normal priority) filters the oldest one at a
// time; each result comes back to the main thread as soon as it is made,
// where every processed frame becomes this future's value in turn, in order.
//
// Filter needs `bool process(const In&, Out&)`: true with a result, false
// when the frame yields none. It is called on the worker only, one frame at
// a time; the filter object is created and destroyed on the main thread.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/async/function_future.h"
#include "core/async/future.h"
#include "core/async/worker_pool.h"

template <class Filter, class In, class Out>
class ThreadedFilterImpl : public FutureImpl {
 public:
  // At most this many frames wait; a new one pushes out the oldest, so the
  // newest is never lost and latency stays bounded when the worker lags.
  static constexpr std::size_t kMaxWaiting = 3;
  // Worker thread: why the filter threw on a frame (which is dropped).
  using FailureReport = std::function<void(const std::string&)>;

  // Main thread. Starts the worker, named `threadName` (a string literal).
  ThreadedFilterImpl(Future_<In> source, Filter filter, const char* threadName = "filter",
                     FailureReport onFailure = {})
      : filter_(std::move(filter)),
        source_(std::move(source)),
        onFailure_(std::move(onFailure)),
        worker_(workerOptions(threadName)) {
    auto onFrame = [this]() {
      if (source_.isReady()) enqueue(source_.value());
    };
    auto* watcher = new FunctionFutureImpl(std::make_unique<LambdaFutureDispatch_<void, decltype(onFrame)>>(onFrame));
    watcher_ = FutureHandle::adopt(watcher);
    if (source_) connect(source_.get(), watcher);
  }

  // Main thread. Frames still waiting or not yet delivered are dropped.
  ~ThreadedFilterImpl() override {
    watcher_.clear();
    worker_.stop();
  }

  bool isReady() const override { return hasValue_; }
  void* value() override { return &current_; }

  // Frames pushed out of the full input list.
  std::uint64_t droppedFrames() const { return worker_.pushedOut(); }
  // Frames the filter turned into results (delivered or about to be).
  std::uint64_t processedFrames() const { return processed_.load(); }

 private:
  static WorkerPool::Options workerOptions(const char* threadName) {
    WorkerPool::Options options(1, threadName);
    options.lowPriority = true;
    options.maxWaiting = kMaxWaiting;
    return options;
  }

  // Main thread, on each notification of the source.
  void enqueue(const In& frame) {
    worker_.submit([this, frame]() { return filterOne(frame); },
                   [this](int, std::optional<Out> result) {
                     if (result) deliver(std::move(*result));
                   });
  }

  // Worker thread.
  std::optional<Out> filterOne(const In& frame) {
    Out result{};
    try {
      if (!filter_.process(frame, result)) return std::nullopt;
    } catch (const std::exception& e) {
      if (onFailure_) onFailure_(e.what());
      return std::nullopt;
    }
    ++processed_;
    return result;
  }

  // Main thread.
  void deliver(Out frame) {
    FutureHandle self = FutureHandle::share(this);  // a listener may drop the last handle to this future
    current_ = std::move(frame);
    hasValue_ = true;
    notifyListeners(this);
  }

  Filter filter_;  // worker, between construction and destruction
  Future_<In> source_;
  FailureReport onFailure_;  // worker
  FutureHandle watcher_;
  std::atomic<std::uint64_t> processed_{0};

  Out current_{};  // main thread
  bool hasValue_ = false;

  WorkerPool worker_;  // last: stopped before the rest goes
};
