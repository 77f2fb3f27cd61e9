#pragma once
// A take recorded from a simulated camera through the whole stack: the USB
// layer, the FX3 device, the camera's stitched image stream and the
// recorder, into the recordings directory of the running test.

#include <cstdint>
#include <map>
#include <string>

#include "core/image/image.h"
#include "core/record/record_track_info.h"

struct SimTake {
  RecordTrackInfo track;  // the take's only track
  // Copies of the pictures the recorder was given, by frame index.
  std::map<std::int32_t, Image> frames;
};

// Records `count` stitched frames under `takeName`; the camera is unplugged
// again afterwards and every track file closed. Test failures on the way.
SimTake recordSimTake(const std::string& takeName, int count);
