#pragma once
// An exporter: turns the frames of one track (and one region of them) into
// files of one format, handed to the run's target. Made by the factory
// registered under the format name. Main thread only.

#include <cstdint>
#include <string>

#include "core/async/uid.h"
#include "core/image/image.h"
#include "core/record/record_track_info.h"

class RecordExportBase {
 public:
  virtual ~RecordExportBase() = default;
  // More than 9 frames handed in and not yet written: the source stops
  // feeding, which bounds the memory a run holds.
  virtual bool busy() const = 0;
  // Queues one frame; returns at once.
  virtual void exportFrame(const RecordTrackInfo& track, const std::string& source, const UID& stream_uid,
                           std::int64_t timestamp, std::int32_t index, const Image& image) = 0;
  // No frame of this exporter is waiting to be written.
  virtual bool idle() const = 0;
};
