#pragma once
// A warning that may repeat every frame (lumaro.pano): logged at most once per
// second.

#include <chrono>
#include <string>

class RateLimitedLine {
 public:
  // Logs `line` as a warning unless a line went out less than a second ago;
  // returns whether it did. One thread at a time.
  bool write(const std::string& line);

 private:
  std::chrono::steady_clock::time_point last_{};
  bool written_ = false;
};
