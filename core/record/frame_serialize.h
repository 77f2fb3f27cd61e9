#pragma once
// Blob layouts of recorded frames: a common header (tag, source, stream_uid,
// timestamp, index) and a part per frame type. Readers throw
// SerializeBufferError for blobs that are short or describe an impossible
// image; bytes after the last field are ignored.

#include <cstdint>

#include "core/image/image_frame.h"
#include "core/record/record_frames.h"
#include "core/record/serialize_buffer.h"

// Limits of image descriptors read from files: take files come from other
// machines too, and a forged size must not become a huge allocation.
constexpr std::int32_t kMaxRecordedImageSide = 16384;
constexpr std::int64_t kMaxRecordedPixelBytes = std::int64_t(256) << 20;

// "imagef": the descriptor (version 1, format, width, height, stride of plane
// 0), then with `pixels` height x stride bytes of plane 0. The stride is that
// of the image's local form; a writer that also needs the pixels makes the
// image local first and keeps that handle.
void serializeFrame(SerializeBuffer& out, const ImageFrame& frame, bool pixels);
// A new owning local image of the stored format, size and stride (no
// regions); with `pixels` filled from the blob, else contents undefined.
void deserializeFrame(SerializeBuffer& in, ImageFrame& frame, bool pixels);

// What an "imagef" blob says about its image, read without allocating it.
struct RecordedImageShape {
  ImageFormat format = GRAY8;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;  // of plane 0
  // Bytes of plane 0 as stored (height x stride).
  std::int64_t bytes() const { return std::int64_t(height) * stride; }
};
// Reads the header into `frame` (its image left alone) and checks the
// descriptor as deserializeFrame does; throws SerializeBufferError.
RecordedImageShape readImageShape(SerializeBuffer& in, ImageFrame& frame);
// The owning local image of that shape (contents undefined, no regions).
Image createRecordedImage(const RecordedImageShape& shape);

// "auxf": four attribute bytes, payload length and payload.
void serializeFrame(SerializeBuffer& out, const AuxFrame& frame, bool pixels = false);
void deserializeFrame(SerializeBuffer& in, AuxFrame& frame, bool pixels = false);

// "markerf": value0, value1, record count and the records' words.
void serializeFrame(SerializeBuffer& out, const MarkerFrame& frame, bool pixels = false);
void deserializeFrame(SerializeBuffer& in, MarkerFrame& frame, bool pixels = false);

// Frame type names as stored in track descriptions.
template <class Frame> struct FrameTypeName;
template <> struct FrameTypeName<ImageFrame> { static constexpr const char* value = "imagef"; };
template <> struct FrameTypeName<AuxFrame> { static constexpr const char* value = "auxf"; };
template <> struct FrameTypeName<MarkerFrame> { static constexpr const char* value = "markerf"; };
