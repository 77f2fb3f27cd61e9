#pragma once
// A future that follows a source but notifies its listeners at most once per
// core step, with the source's newest value. A consumer that only ever shows
// the latest value (a display) then does its work once per step, however many
// values arrived in it: the camera's 60 frames a second reach the main thread
// two at a time. Main thread.

#include "core/async/function_future.h"
#include "core/async/scheduler.h"

template <class T>
class LatestPerStepImpl : public FutureImpl {
 public:
  explicit LatestPerStepImpl(Future_<T> source) : source_(std::move(source)) {
    // Values that arrive during a step are published when the step drains
    // its activations (after its timers, so within the same step).
    watch_ = functionFuture({source_}, [this]() { scheduleActivation(this); }, false);
    if (source_.isReady()) scheduleActivation(this);
  }
  ~LatestPerStepImpl() override { watch_.clear(); }

  void activate() override {
    if (!source_.isReady()) return;
    value_ = source_.value();
    ready_ = true;
    notifyListeners(this);
  }
  void* value() override { return &value_; }

 private:
  Future_<T> source_;
  FutureHandle watch_;
  T value_{};
};

template <class T>
Future_<T> latestPerStep(Future_<T> source) {
  return Future_<T>::adopt(new LatestPerStepImpl<T>(std::move(source)));
}
