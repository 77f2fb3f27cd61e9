#pragma once
// Wall-clock microseconds and per-name duration statistics.

#include <cstdint>

// Microseconds since 1970-01-01 UTC, with millisecond precision.
std::uint64_t nowMicros();

// Times one run of a named piece of work. The name must outlive the object
// (a string literal). Per name, once a second, the average, minimum and
// maximum are written to the error stream when the average exceeds 1 ms;
// the first window of a name is never reported. Finish from any thread.
class DurationMeasure {
 public:
  explicit DurationMeasure(const char* name) : name_(name), start_(nowMicros()) {}
  void finish();

 private:
  const char* name_;
  std::uint64_t start_;
};

// Records a measurement of `name` that started at `startMicros`.
void finishDuration(const char* name, std::uint64_t startMicros);
