/*
 * Writes and reads the blob of each recorded frame type: the shared header, then the part for that
 * type. Readers compare every count and size with the bytes still unread, or with fixed limits,
 * before allocating, and throw SerializeBufferError otherwise. Reading an image is split into
 * readImageShape, which reads the header and checks the descriptor, and createRecordedImage, which
 * allocates the image. deserializeFrame runs both and then copies the pixels.
 */
#include "core/record/frame_serialize.h"

#include <cstring>

namespace {

constexpr std::uint32_t kImageLayoutVersion = 1;

// The field order must match getHeader exactly: changing one side alone shifts every later field
// of every frame type.
template <class Frame>
void putHeader(SerializeBuffer& out, const Frame& f) {
  out.putU8(f.tag);
  out.putString(f.source);
  out.putUID(f.stream_uid);
  out.putI64(f.timestamp);
  out.putI32(f.index);
}

template <class Frame>
void getHeader(SerializeBuffer& in, Frame& f) {
  f.tag = in.getU8();
  f.source = in.getString();
  f.stream_uid = in.getUID();
  f.timestamp = in.getI64();
  f.index = in.getI32();
}

struct ImageDescriptor {
  std::uint32_t format, width, height, stride;
};

// Refuses descriptors no writer produces before anything is allocated.
void checkDescriptor(const ImageDescriptor& d) {
  // Only format values from GRAY8 through YUV420 inclusive are accepted.
  if (d.format < GRAY8 || d.format > YUV420) throw SerializeBufferError();
  if (d.width == 0 || d.height == 0 || d.width > std::uint32_t(kMaxRecordedImageSide) ||
      d.height > std::uint32_t(kMaxRecordedImageSide))
    throw SerializeBufferError();
  // The row size is computed in 64 bits so it cannot overflow. At 2 bytes per pixel, width 1000
  // needs a stride of at least 2000, and stride 2000 × height 16384 is about 31 MiB, which is
  // within the 256 MiB limit.
  const std::uint64_t row = std::uint64_t(d.width) * std::uint64_t(bytesPerPixel(ImageFormat(d.format)));
  if (d.stride < row || std::uint64_t(d.stride) * d.height > std::uint64_t(kMaxRecordedPixelBytes))
    throw SerializeBufferError();
}

}  // namespace

void serializeFrame(SerializeBuffer& out, const ImageFrame& frame, bool pixels) {
  putHeader(out, frame);
  // The stride written is the one of the pixels as stored: those of the
  // local form (a no-op when the image is local already).
  Image image = frame.image;
  // Without a local form the stride is written as 0, and no pixel bytes follow even when pixels is
  // set.
  const LocalImageStorage* local = image.local();
  const std::int32_t stride = local ? local->stride(0) : 0;
  out.putU32(kImageLayoutVersion);
  out.putU32(static_cast<std::uint32_t>(image.format()));
  out.putU32(static_cast<std::uint32_t>(image.width()));
  out.putU32(static_cast<std::uint32_t>(image.height()));
  out.putU32(static_cast<std::uint32_t>(stride));
  if (pixels && local && local->plane(0))
    out.putBytes(local->plane(0), std::size_t(image.height()) * std::size_t(stride));
}

RecordedImageShape readImageShape(SerializeBuffer& in, ImageFrame& frame) {
  getHeader(in, frame);
  in.getU32();  // layout version: only 1 exists
  ImageDescriptor d;
  d.format = in.getU32();
  d.width = in.getU32();
  d.height = in.getU32();
  d.stride = in.getU32();
  checkDescriptor(d);
  RecordedImageShape shape;
  shape.format = ImageFormat(d.format);
  shape.width = std::int32_t(d.width);
  shape.height = std::int32_t(d.height);
  shape.stride = std::int32_t(d.stride);
  return shape;
}

Image createRecordedImage(const RecordedImageShape& shape) {
  return Image::create(shape.format, shape.width, shape.height, shape.stride);
}

void deserializeFrame(SerializeBuffer& in, ImageFrame& frame, bool pixels) {
  const RecordedImageShape shape = readImageShape(in, frame);
  // A blob that cannot hold the pixels it claims is refused before the
  // image is made for them.
  if (pixels && std::uint64_t(shape.bytes()) > in.size() - std::size_t(in.readPosition()))
    throw SerializeBufferError();
  Image image = createRecordedImage(shape);
  // The image was made with the stored stride, so height × stride bytes fit plane 0 exactly.
  if (pixels) in.getBytes(image.plane(0), std::size_t(shape.bytes()));
  frame.image = std::move(image);
}

void serializeFrame(SerializeBuffer& out, const AuxFrame& frame, bool) {
  putHeader(out, frame);
  out.putBytes(frame.attributes.data(), frame.attributes.size());
  out.putU32(static_cast<std::uint32_t>(frame.payload.size()));
  out.putBytes(frame.payload.data(), frame.payload.size());
}

void deserializeFrame(SerializeBuffer& in, AuxFrame& frame, bool) {
  getHeader(in, frame);
  // The attributes have a fixed size, so no count is stored for them.
  in.getBytes(frame.attributes.data(), frame.attributes.size());
  const std::uint32_t n = in.getU32();
  // The length is checked against the unread bytes before resize, so a forged length cannot
  // allocate more than the blob holds.
  if (n > in.size() - std::size_t(in.readPosition())) throw SerializeBufferError();
  frame.payload.resize(n);
  in.getBytes(frame.payload.data(), n);
}

void serializeFrame(SerializeBuffer& out, const MarkerFrame& frame, bool) {
  putHeader(out, frame);
  out.putI32(frame.value0);
  out.putI32(frame.value1);
  out.putU32(static_cast<std::uint32_t>(frame.markers.size()));
  // The count written is the number of records, and each record writes all of its words.
  for (const MarkerRecord& m : frame.markers)
    for (std::uint32_t w : m.words) out.putU32(w);
}

void deserializeFrame(SerializeBuffer& in, MarkerFrame& frame, bool) {
  getHeader(in, frame);
  frame.value0 = in.getI32();
  frame.value1 = in.getI32();
  const std::uint32_t n = in.getU32();
  // Checked before reserving: a forged count must not allocate.
  if (std::uint64_t(n) * 64 > in.size() - std::size_t(in.readPosition())) throw SerializeBufferError();
  frame.markers.assign(n, MarkerRecord());
  for (MarkerRecord& m : frame.markers)
    for (std::uint32_t& w : m.words) w = in.getU32();
}
