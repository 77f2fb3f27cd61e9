#pragma once
// Where the bulk of a recorded frame goes. NoAuxData keeps whole frames in
// their blob (AuxFrame, MarkerFrame); ImageFrame_AuxData keeps header and
// image descriptor in the blob and the pixels of plane 0 in the aux file.

#include <cstdint>
#include <memory>

#include "core/async/async.h"
#include "core/image/image_frame.h"
#include "core/record/async_file_io.h"
#include "core/record/frame_serialize.h"
#include "core/record/track_store.h"

// What reading a frame row gave: no frame (a blob that is no frame of this
// type), a frame whose pixels are not on disk (its image left empty, nothing
// allocated for it), or a frame ready for its pixels to be read.
enum class RowRead { Bad, PixelsMissing, Ready };

template <class Frame>
struct NoAuxData {
  static constexpr std::int32_t kPendingLimit = 0;  // shown in the "disk write: " line

  // Throws SerializeBufferError.
  static RowRead parse(TrackStore&, FrameRow& row, Frame& frame) {
    deserializeFrame(row.blob, frame);
    return RowRead::Ready;
  }
  static void dropPixels(Frame&) {}

  static void write(TrackStore& store, SerializeBuffer& buffer, std::int64_t index, const Frame& frame) {
    buffer.clear();
    serializeFrame(buffer, frame, true);
    store.insert(index, buffer, AuxLocation{});
  }
  // Frames without aux part never wait for a read.
  static std::uint8_t* auxBuffer(Frame&) { return nullptr; }
  static std::int32_t auxSize(const Frame&) { return 0; }
};

struct ImageFrame_AuxData {
  static constexpr std::int32_t kPendingLimit = TrackStore::kPendingLimit;

  static void write(TrackStore& store, SerializeBuffer& buffer, std::int64_t index, const ImageFrame& frame) {
    // The pixels go to disk from the local form; the completion keeps it.
    auto local = std::make_shared<ImageFrame>(frame);
    if (!local->image.local() || !local->image.plane(0)) {
      store.countDrop();  // no pixels to record: the frame is lost, and counted
      return;
    }
    buffer.clear();
    serializeFrame(buffer, *local, false);
    if (store.full()) {
      store.countDrop();
      return;
    }
    store.insertWithPixels(index, buffer, local->image.plane(0), auxSize(*local), local);
  }
  // Checks that the pixels are wholly in their aux file before the image is
  // made for them: a damaged or forged row may claim any size and offset.
  // Throws SerializeBufferError.
  static RowRead parse(TrackStore& store, FrameRow& row, ImageFrame& frame) {
    const RecordedImageShape shape = readImageShape(row.blob, frame);
    frame.image = Image();
    if (!store.pixelsOnDisk(row.aux, shape.bytes())) return RowRead::PixelsMissing;
    frame.image = createRecordedImage(shape);
    return RowRead::Ready;
  }
  // A read that did not bring every byte: no pixels rather than undefined ones.
  static void dropPixels(ImageFrame& frame) { frame.image = Image(); }
  static std::uint8_t* auxBuffer(ImageFrame& frame) { return frame.image.plane(0); }
  static std::int32_t auxSize(const ImageFrame& frame) {
    const auto* l = dynamic_cast<const LocalImageStorage*>(frame.image.storage());
    return l ? std::int32_t(std::int64_t(frame.image.height()) * l->stride(0)) : 0;
  }
};
