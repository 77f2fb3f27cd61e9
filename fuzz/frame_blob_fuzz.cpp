// Frame blobs come from take files, which come from other machines too. The
// first byte picks the frame type (low two bits) and whether pixels follow
// the image descriptor (bit 2); the rest is the blob. A blob either reads
// or throws SerializeBufferError, and a frame that reads writes back to a
// blob that reads to the same frame.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/record/frame_serialize.h"

namespace {

bool sameHeader(const RecordFrameHeader& a, const ImageFrame& b) {
  return a.tag == b.tag && a.source == b.source && a.stream_uid == b.stream_uid && a.timestamp == b.timestamp &&
         a.index == b.index;
}

void checkImage(SerializeBuffer& in, bool pixels) {
  ImageFrame frame;
  try {
    if (!pixels) {
      // What the readers parse before anything is allocated (making the
      // image a descriptor allows is no parsing; it may be 256 MB).
      const RecordedImageShape shape = readImageShape(in, frame);
      if (shape.bytes() > kMaxRecordedPixelBytes || shape.bytes() < std::int64_t(shape.width)) std::abort();
      return;
    }
    deserializeFrame(in, frame, pixels);
  } catch (const SerializeBufferError&) {
    return;
  }
  Image image = frame.image;
  const std::size_t bytes = std::size_t(image.height()) * std::size_t(image.stride(0));
  if (std::int64_t(bytes) > kMaxRecordedPixelBytes) std::abort();
  SerializeBuffer out;
  serializeFrame(out, frame, true);
  ImageFrame again;
  deserializeFrame(out, again, true);
  RecordFrameHeader header;
  header.tag = frame.tag;
  header.source = frame.source;
  header.stream_uid = frame.stream_uid;
  header.timestamp = frame.timestamp;
  header.index = frame.index;
  Image back = again.image;
  if (!sameHeader(header, again) || back.format() != image.format() || back.width() != image.width() ||
      back.height() != image.height() || back.stride(0) != image.stride(0) ||
      std::memcmp(back.plane(0), image.plane(0), bytes) != 0)
    std::abort();
}

template <class Frame>
void checkOther(SerializeBuffer& in) {
  Frame frame;
  try {
    deserializeFrame(in, frame);
  } catch (const SerializeBufferError&) {
    return;
  }
  SerializeBuffer out;
  serializeFrame(out, frame);
  Frame again;
  deserializeFrame(out, again);
  if (again != frame) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  SerializeBuffer in(data + 1, size - 1);
  switch (data[0] & 3) {
    case 0: checkImage(in, (data[0] & 4) != 0); break;
    case 1: checkOther<AuxFrame>(in); break;
    default: checkOther<MarkerFrame>(in); break;
  }
  return 0;
}
