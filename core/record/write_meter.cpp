/*
 * Counts written pixel bytes per wall-clock second. add moves the running tally into last_
 * whenever the second changes, and report logs last_ at most once per second.
 */
#include "core/record/write_meter.h"

#include "core/record/record_clock.h"
#include "core/record/record_log.h"

namespace {
std::int64_t currentSecond() { return std::int64_t(recordNowMicros() / 1000000u); }
}  // namespace

void WriteMeter::roll(std::int64_t second) {
  if (second == second_) return;
  // The second is rolled only by add, so after a quiet gap last_ still holds the last second that
  // had writes.
  last_ = current_;
  current_ = 0;
  second_ = second;
}

void WriteMeter::add(std::uint64_t bytes) {
  roll(currentSecond());
  total_ += bytes;
  current_ += bytes;
}

void WriteMeter::report(std::int32_t pending, std::int32_t limit, std::int32_t drops) {
  const std::int64_t second = currentSecond();
  if (second == reported_) return;
  reported_ = second;
  LUMARO_INFO(lcRecord) << "disk write: " << double(last_) / 1048576.0 << " MB/s, total "
                        << double(total_) / 1048576.0 << " MB, pending: " << pending << "/" << limit
                        << ", frame drops: " << drops;
}
