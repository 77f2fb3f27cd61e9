#pragma once
// The time an export run has left, from its progress: the frames done over
// the last five minutes (all of the run while it is shorter) give the rate,
// and the frames still to do at that rate the time. A long window rather
// than the last step: one step's frames come in bursts (reads land
// together, the encoder takes a queue at once), and the machine's other
// work slows a run for a while and lets it go again, so a rate over a short
// span jumps about; the window still follows a rate that changes for good
// in the course of a long run (a later track of other frames). Main thread
// only.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

class ExportTimeLeft {
 public:
  using Clock = std::chrono::steady_clock;
  // No estimate before this much of the run has passed, nor before this
  // many frames: too little to tell a rate.
  static constexpr std::chrono::seconds kFirstEstimateAfter{3};
  static constexpr std::int64_t kFirstEstimateFrames = 10;

  explicit ExportTimeLeft(Clock::duration window = std::chrono::minutes(5));

  // `done` of `total` frames at `now` (times never go back). A total that
  // changes, or done that goes back, starts the estimate over.
  void update(std::int64_t done, std::int64_t total, Clock::time_point now);
  // Seconds left, or a negative number while there is no estimate yet.
  double secondsLeft() const;

 private:
  struct Sample {
    Clock::time_point at;
    std::int64_t done;
  };

  Clock::duration window_;
  std::int64_t total_ = -1;
  std::deque<Sample> samples_;  // oldest first; spaced at least a second apart
  Sample latest_{};
  Clock::time_point start_{};
};

// "About 45 s left", "About 12 min 5 s left", "About 2 h 3 min left"; empty
// for a negative number (no estimate).
std::string timeLeftText(double seconds);
