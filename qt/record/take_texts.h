#pragma once
// How the recording UI words a take's figures: its length ("5:12",
// "1:02:03"), counts with thousands separated ("18,720") and the line that
// says a stopped take is on disk:
//
//   Take 'Lab run' saved: 5:12, 18,720 frames, 3 missing

#include <cstdint>
#include <string>

#include "core/record/record_stats.h"

// Minutes and seconds, with hours in front from one hour on.
std::string durationText(std::int64_t micros);
// The count with a comma between groups of three digits.
std::string countText(std::int64_t n);
// The figures of a stopped take once its last frame is stored; the dropped
// frames are named only when there are some.
std::string takeSavedText(const std::string& name, std::int64_t micros, const RecordStats& stats);
