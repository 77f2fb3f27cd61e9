#pragma once
// The wall clock of recording and playback (statistics, the write meter,
// play positions). Replaceable so that tests can move time by hand. Main
// thread only.

#include <cstdint>
#include <functional>

// Microseconds since 1970 (nowMicros unless replaced).
std::uint64_t recordNowMicros();
// An empty function restores nowMicros.
void setRecordClock(std::function<std::uint64_t()> clock);
