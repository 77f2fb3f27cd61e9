#pragma once
// Computes the exposure statistics (sensor_stats.h) of a camera's newest
// raw frame on a worker, so the main thread only hands frames over. At most
// one computation runs at a time and at most one frame waits for it: a
// newer frame replaces the waiting one, so the work never queues up behind
// the camera. A computation starts no sooner than `interval` after the
// previous one started: a readout for the eye needs no more.
//
// Threads: everything here on the main thread; the computation on a worker
// of a process-wide low-priority pool, touching only the frame it was given.

#include <cstdint>
#include <memory>
#include <optional>

#include "core/async/value_future.h"
#include "core/image/image_frame.h"
#include "core/pano/sensor_stats.h"

class WorkerPool;

class SensorStatsStage {
 public:
  explicit SensorStatsStage(std::uint64_t intervalMicros = 100000);
  // Drops a running computation's result.
  ~SensorStatsStage();
  SensorStatsStage(const SensorStatsStage&) = delete;
  SensorStatsStage& operator=(const SensorStatsStage&) = delete;

  // Takes `frame` (sharing its picture) for the next computation. A frame
  // whose picture cannot be measured leaves the statistics as they are.
  void offer(const ImageFrame& frame, const BlendSettings& settings, HistogramMode mode);
  // Forgets the waiting frame and the statistics (no camera any more).
  void clear();

  // The statistics of the newest frame computed; empty until the first.
  const Future_<FrameStats>& stats() const { return stats_; }
  // Frames replaced while they waited.
  std::uint64_t dropped() const { return dropped_; }

 private:
  struct Job {
    ImageFrame frame;
    BlendSettings settings;
    HistogramMode mode = HistogramMode::Luminance;
  };
  void startIfDue();
  void finished(std::optional<FrameStats> result);

  const std::uint64_t interval_;
  std::shared_ptr<WorkerPool> pool_;
  ValueFuture_<FrameStats> stats_;
  std::optional<Job> waiting_;
  int running_ = 0;  // the job number, 0 when none runs
  std::uint64_t lastStart_ = 0;
  std::uint64_t dropped_ = 0;
  bool cleared_ = false;  // a clear() came while the job ran: drop its result
};
