/*
 * Keeps per-name duration statistics in one process-wide table under a mutex, so measurements may
 * finish on any thread; each name gathers one-second windows.
 */
#include "core/async/clock.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "core/async/log.h"
#include "core/async/mutex.h"

std::uint64_t nowMicros() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // Millisecond resolution scaled up, so durations move in steps of 1000 us.
  return static_cast<std::uint64_t>(ms) * 1000u;
}

namespace {

struct DurationRecord {
  std::uint64_t windowStart = 0;
  std::int32_t sum = 0;
  std::int32_t count = 0;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
};

struct DurationTable {
  Mutex lock;
  std::map<std::string, DurationRecord> records LUMARO_GUARDED_BY(lock);
};

DurationTable& table() {
  // Never destroyed, so measurements finished during static destruction still find it.
  static DurationTable* t = new DurationTable;
  return *t;
}

}  // namespace

void finishDuration(const char* name, std::uint64_t startMicros) {
  auto& tb = table();
  MutexLocker g(tb.lock);
  const std::uint64_t t = nowMicros();
  // Subtracting the low 32 bits stays correct across their wrap-around.
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(startMicros));
  DurationRecord& r = tb.records[name];
  r.sum += d;
  if (r.count == 0) r.minimum = d;
  r.count += 1;
  r.minimum = std::min(r.minimum, d);
  r.maximum = std::max(r.maximum, d);
  // A name's first call sees windowStart 0, resets at once and only opens the first window; the
  // windowStart check keeps that call unreported.
  if (t > r.windowStart + 1000000u) {
    if (r.windowStart != 0 && r.sum / r.count > 1000) {
      LUMARO_INFO(lcAsync) << "timer: " << name << ": " << (r.sum / r.count) << " us (avg), " << r.minimum
                           << " us (min), " << r.maximum << " us (max)";
    }
    r.sum = r.count = r.minimum = r.maximum = 0;
    r.windowStart = t;
  }
}

void DurationMeasure::finish() { finishDuration(name_, start_); }
