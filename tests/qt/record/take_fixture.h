#pragma once
// Takes on disk for the recording UI tests, written by the real recorder.

#include <cstdint>
#include <string>
#include <vector>

#include "core/async/uid.h"

// A take named `name` of one track of type `trackType` holding small pattern
// frames at these timestamps (nanoseconds). Every file is closed on return.
UID writeTake(const std::string& name, const std::vector<std::int64_t>& timestamps,
              const std::string& trackType = "images");

// Seconds as nanoseconds.
constexpr std::int64_t seconds(double s) { return std::int64_t(s * 1e9); }
