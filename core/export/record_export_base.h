#pragma once
// An exporter: turns the frames of one track (and one region of them) into
// files of one format, handed to the run's target. Made by the factory
// registered under the format name. Main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "core/async/uid.h"
#include "core/image/image.h"
#include "core/record/record_track_info.h"

// The bytes of an image's pixels, from its size and format alone (never
// fetching pixels that live elsewhere); YUV420 counts its luma plane twice.
inline std::int64_t exportPixelBytes(const Image& image) {
  const int perPixel = image.format() == YUV420 ? 2 : image.bytesPerPixel();
  return std::int64_t(image.width()) * image.height() * (perPixel > 0 ? perPixel : 1);
}

class RecordExportBase {
 public:
  virtual ~RecordExportBase() = default;
  // Too many frames handed in and not yet written: the source stops
  // feeding, which bounds the memory a run holds.
  virtual bool busy() const = 0;
  // Queues one frame; returns at once.
  virtual void exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                           std::int64_t timestamp, std::int32_t index, const Image& image) = 0;
  // No frame of this exporter is waiting to be written.
  virtual bool idle() const = 0;
  // Pixel and file bytes this exporter holds now: frames waiting, frames
  // being worked on (with what the work makes), results not yet handed on.
  // The source stops reading while the run holds too many (memory bounded
  // in bytes, whatever the frame size).
  virtual std::int64_t bytesHeld() const { return 0; }
  // The most one frame of `pixelBytes` may come to hold in this exporter.
  virtual std::int64_t frameCost(std::int64_t pixelBytes) const { return pixelBytes; }
  // The track has no more frames. An exporter that writes one file for the
  // whole track completes it now, and is not idle until it is complete.
  virtual void finish() {}

  // Called when frames have left this exporter's queue outside the feeder's
  // own step (an encoding arrived and its file went to the target), so the
  // feeder can hand on more at once instead of a core step later.
  void setOnRoom(std::function<void()> onRoom) { onRoom_ = std::move(onRoom); }

 protected:
  void roomMade() {
    if (onRoom_) onRoom_();
  }

 private:
  std::function<void()> onRoom_;
};
