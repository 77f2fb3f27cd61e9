#pragma once
// Helpers of the export tests: pixels as the independent decoders see them,
// the files an export left, and an export run ticked to its end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/export/record_export_driver.h"
#include "core/image/image.h"
#include "core/image/image_frame.h"

// Plane 0 row by row without the row padding.
std::vector<std::uint8_t> packedPixels(Image image);

// Output of a command run through the shell ("" when it failed).
std::string commandOutput(const std::string& command);
// ImageMagick's identify: "%m %w %h %[colorspace] %z" (format, size,
// colour space, bits per channel).
std::string identify(const std::string& path);
// The pixels as ImageMagick's decoder gives them, one byte per sample, in
// the channel order `map` names ("i" grey, "rgb").
std::vector<std::uint8_t> magickPixels(const std::string& path, const std::string& map);

// Regular files below `dir`, as paths relative to it, sorted.
std::vector<std::string> filesBelow(const std::string& dir);

struct ExportRun {
  std::int64_t total = -1;
  std::int64_t progress = -1;
  std::vector<std::string> statuses;  // every status text, in order
  std::int64_t filesWritten = 0;      // the target's count
  std::int64_t failures = 0;          // the target's count
  bool finished = false;
  std::int64_t missing = -1;
  std::vector<std::string> missingRanges;  // per track with missing frames
  std::vector<std::string> duplicates;     // track files left out
  std::string error;
};
// Exports `tracks` as `format` below `dir` with a new driver and target,
// ticking until the run is finished and the target has written everything.
ExportRun exportTracks(const std::vector<RecordTrackInfo>& tracks, const std::string& format, const std::string& dir,
                       const RecordExportParams& params = {});

// A real image track of take `takeName` holding `frames` (each stored under
// its timestamp); its description, the track file closed again.
RecordTrackInfo writeTrack(const std::string& takeName, const std::vector<ImageFrame>& frames);
