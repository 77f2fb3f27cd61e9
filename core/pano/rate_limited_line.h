#pragma once
// A diagnostic that may repeat every frame: written at most once per second.

#include <chrono>
#include <string>

class RateLimitedLine {
 public:
  // Writes `line` and a line end to std::cerr unless a line went out less
  // than a second ago; returns whether it wrote. One thread at a time.
  bool write(const std::string& line);

 private:
  std::chrono::steady_clock::time_point last_{};
  bool written_ = false;
};
