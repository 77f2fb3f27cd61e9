#pragma once
// One picture with its header. A plain value: copying copies the header and
// shares the image.

#include <cstdint>
#include <string>

#include "core/async/uid.h"
#include "core/image/image.h"

struct ImageFrame {
  std::uint8_t tag = 1;     // 1 in every frame the system creates
  std::string source;       // the producer, e.g. the device path "type:serial"
  UID stream_uid;           // all bytes 0xFF when unset
  std::int64_t timestamp = 0;  // capture time, nanoseconds
  std::int32_t index = 0;      // sequence number in its stream
  Image image;

  // Equal headers and the same image storage (pixels are not compared).
  bool operator==(const ImageFrame& o) const {
    return tag == o.tag && source == o.source && stream_uid == o.stream_uid && timestamp == o.timestamp &&
           index == o.index && image == o.image;
  }
  bool operator!=(const ImageFrame& o) const { return !(*this == o); }
};
