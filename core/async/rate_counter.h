#pragma once
// Counts events per wall-clock second, for diagnostic lines printed at most
// once a second ("download fps: ..."). Not synchronised: the owner locks.

#include <cstdint>

#include "core/async/clock.h"

class RateCounter {
 public:
  // Counts one event at wall-clock second `second`. When the second differs
  // from the previous tick's, the previous second's count becomes the
  // reported rate, counting restarts, and true is returned (a new second
  // began). The very first tick only starts counting.
  bool tick(std::uint64_t second) {
    bool newSecond = false;
    if (started_ && second != second_) {
      rate_ = count_;
      count_ = 0;
      newSecond = true;
    }
    started_ = true;
    second_ = second;
    ++count_;
    return newSecond;
  }
  bool tick() { return tick(nowMicros() / 1000000); }

  // Events in the last finished second that had any.
  std::uint64_t rate() const { return rate_; }

 private:
  bool started_ = false;
  std::uint64_t second_ = 0;
  std::uint64_t count_ = 0;
  std::uint64_t rate_ = 0;
};
