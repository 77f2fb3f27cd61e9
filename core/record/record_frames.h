#pragma once
// The frame types a track can hold besides ImageFrame. Nothing in the system
// creates them yet; their stored layout is fixed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/async/uid.h"

// The header every frame type starts with (ImageFrame has the same fields).
struct RecordFrameHeader {
  std::uint8_t tag = 1;
  std::string source;
  UID stream_uid;
  std::int64_t timestamp = 0;
  std::int32_t index = 0;

  bool operator==(const RecordFrameHeader& o) const {
    return tag == o.tag && source == o.source && stream_uid == o.stream_uid && timestamp == o.timestamp &&
           index == o.index;
  }
};

struct AuxFrame : RecordFrameHeader {
  std::array<std::uint8_t, 4> attributes{};
  std::vector<std::uint8_t> payload;

  bool operator==(const AuxFrame& o) const {
    return RecordFrameHeader::operator==(o) && attributes == o.attributes && payload == o.payload;
  }
  bool operator!=(const AuxFrame& o) const { return !(*this == o); }
};

// Sixteen words, stored and restored without interpretation.
struct MarkerRecord {
  std::array<std::uint32_t, 16> words{};
  bool operator==(const MarkerRecord& o) const { return words == o.words; }
};

struct MarkerFrame : RecordFrameHeader {
  std::int32_t value0 = 0;
  std::int32_t value1 = 0;
  std::vector<MarkerRecord> markers;

  bool operator==(const MarkerFrame& o) const {
    return RecordFrameHeader::operator==(o) && value0 == o.value0 && value1 == o.value1 && markers == o.markers;
  }
  bool operator!=(const MarkerFrame& o) const { return !(*this == o); }
};
