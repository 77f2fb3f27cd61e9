/*
 * Keeps at most one job on the shared pool and one waiting. offer() replaces the waiting job, and
 * startIfDue() hands it to the pool once nothing runs and the interval has passed. finished() then
 * publishes the result and tries the next start.
 */
#include "core/pano/sensor_stats_stage.h"

#include <exception>

#include "core/async/clock.h"
#include "core/async/worker_pool.h"
#include "core/pano/pano_log.h"

namespace {

std::shared_ptr<WorkerPool> statsPool() {
  static std::weak_ptr<WorkerPool> current;
  WorkerPool::Options options(1, "sensor-stats");
  // Below the USB reception and the stitch: the readout may lag, the picture may not.
  options.lowPriority = true;
  return WorkerPool::shared(current, options);
}

}  // namespace

SensorStatsStage::SensorStatsStage(std::uint64_t intervalMicros)
    : interval_(intervalMicros), pool_(statsPool()), stats_(makeValueFuture<FrameStats>()) {}

SensorStatsStage::~SensorStatsStage() {
  if (running_) pool_->cancel(running_);
}

void SensorStatsStage::offer(const ImageFrame& frame, const BlendSettings& settings, HistogramMode mode) {
  if (frame.image.empty()) return;
  if (waiting_) ++dropped_;
  waiting_ = Job{frame, settings, mode};
  startIfDue();
}

void SensorStatsStage::clear() {
  waiting_.reset();
  if (running_) cleared_ = true;
  stats_.impl()->clearValue();
}

void SensorStatsStage::startIfDue() {
  if (running_ || !waiting_) return;
  const std::uint64_t now = nowMicros();
  // lastStart_ 0 means nothing has started yet. A frame that is not due stays waiting until
  // offer() or finished() calls this again.
  if (lastStart_ != 0 && now - lastStart_ < interval_) return;
  lastStart_ = now;
  // Only a clear() during this job may drop its result.
  cleared_ = false;
  Job job = std::move(*waiting_);
  waiting_.reset();
  running_ = pool_->submit(
      [job = std::move(job)]() -> std::optional<FrameStats> {
        try {
          FrameStats s = computeFrameStats(job.frame.image, job.settings, job.mode);
          s.index = job.frame.index;
          return s;
        } catch (const std::exception& e) {
          LUMARO_WARNING(lcPano) << "sensor statistics: frame " << job.frame.index << ": " << e.what();
          return std::nullopt;
        }
      },
      [this](int, std::optional<FrameStats> result) { finished(std::move(result)); });
}

void SensorStatsStage::finished(std::optional<FrameStats> result) {
  running_ = 0;
  // A failed computation (already logged) or a cleared job leaves stats_ as it was.
  if (result && !cleared_) stats_.set(*result);
  cleared_ = false;
  startIfDue();
}
