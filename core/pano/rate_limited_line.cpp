#include "core/pano/rate_limited_line.h"

#include <iostream>

bool RateLimitedLine::write(const std::string& line) {
  const auto now = std::chrono::steady_clock::now();
  if (written_ && now - last_ < std::chrono::seconds(1)) return false;
  written_ = true;
  last_ = now;
  std::cerr << line << std::endl;
  return true;
}
