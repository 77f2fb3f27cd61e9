/*
 * Joins ascending frame numbers into comma-separated runs, each written as one number or
 * first-last.
 */
#include "core/export/frame_ranges.h"

std::string describeFrameRanges(const std::vector<std::int64_t>& sorted) {
  std::string out;
  for (std::size_t i = 0; i < sorted.size();) {
    std::size_t j = i;
    while (j + 1 < sorted.size() && sorted[j + 1] - sorted[j] <= 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(sorted[i]);
    // For example, 3,4,4,5,7 gives "3-5, 7"; a run made only of equal values prints its value
    // once.
    if (sorted[j] != sorted[i]) out += "-" + std::to_string(sorted[j]);
    i = j + 1;
  }
  return out;
}
