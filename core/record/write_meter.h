#pragma once
// Pixel bytes a track has written: in total, in the current second and in
// the last completed one; and the once-per-second "disk write: " line.

#include <cstdint>

class WriteMeter {
 public:
  void add(std::uint64_t bytes);
  std::uint64_t total() const { return total_; }
  // Writes "disk write: R MB/s, total T MB, pending: P/limit, frame drops: D"
  // when the wall-clock second differs from the one of the last report.
  void report(std::int32_t pending, std::int32_t limit, std::int32_t drops);

 private:
  void roll(std::int64_t second);

  std::uint64_t total_ = 0;
  std::uint64_t current_ = 0;
  std::uint64_t last_ = 0;
  std::int64_t second_ = 0;
  std::int64_t reported_ = 0;
};
