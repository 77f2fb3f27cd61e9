#pragma once
// Frame numbers for people: "3-7, 10, 12-13".

#include <cstdint>
#include <string>
#include <vector>

// `sorted` ascending; equal neighbours count once.
std::string describeFrameRanges(const std::vector<std::int64_t>& sorted);
