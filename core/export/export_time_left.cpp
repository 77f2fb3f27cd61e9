#include "core/export/export_time_left.h"

#include <cmath>

ExportTimeLeft::ExportTimeLeft(Clock::duration window) : window_(window) {}

void ExportTimeLeft::update(std::int64_t done, std::int64_t total, Clock::time_point now) {
  if (total != total_ || (!samples_.empty() && done < latest_.done)) {
    total_ = total;
    samples_.clear();
  }
  latest_ = Sample{now, done};
  if (samples_.empty()) start_ = now;
  // One sample a second is plenty for a window of minutes and keeps the
  // queue short however often the caller looks.
  if (samples_.empty() || now - samples_.back().at >= std::chrono::seconds(1)) samples_.push_back(latest_);
  // The oldest sample kept is the last one at least a window old, so the
  // rate always spans the whole window once the run is that long.
  while (samples_.size() > 1 && now - samples_[1].at >= window_) samples_.pop_front();
}

double ExportTimeLeft::secondsLeft() const {
  if (samples_.empty()) return -1;
  if (latest_.done >= total_) return 0;
  const Sample& first = samples_.front();
  const double span = std::chrono::duration<double>(latest_.at - first.at).count();
  const std::int64_t frames = latest_.done - first.done;
  if (latest_.at - start_ < kFirstEstimateAfter || latest_.done < kFirstEstimateFrames || frames <= 0 || span <= 0)
    return -1;
  return double(total_ - latest_.done) * span / double(frames);
}

std::string timeLeftText(double seconds) {
  if (seconds < 0) return std::string();
  const long s = std::lround(std::ceil(seconds));
  if (s < 60) return "About " + std::to_string(s) + " s left";
  if (s < 3600) return "About " + std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s left";
  return "About " + std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min left";
}
