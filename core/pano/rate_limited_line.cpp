/*
 * Logs a warning unless one went out less than a second ago.
 */
#include "core/pano/rate_limited_line.h"

#include "core/pano/pano_log.h"

bool RateLimitedLine::write(const std::string& line) {
  const auto now = std::chrono::steady_clock::now();
  // The first line always goes out, because written_ starts false.
  if (written_ && now - last_ < std::chrono::seconds(1)) return false;
  written_ = true;
  last_ = now;
  LUMARO_WARNING(lcPano) << line;
  return true;
}
