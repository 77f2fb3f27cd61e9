/*
 * Holds one replaceable clock function; recordNowMicros calls it when set and nowMicros otherwise.
 */
#include "core/record/record_clock.h"

#include "core/async/clock.h"

namespace {
std::function<std::uint64_t()>& clock() {
  static std::function<std::uint64_t()> c;
  return c;
}
}  // namespace

std::uint64_t recordNowMicros() { return clock() ? clock()() : nowMicros(); }

void setRecordClock(std::function<std::uint64_t()> c) { clock() = std::move(c); }
