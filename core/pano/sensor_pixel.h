#pragma once
// Which sensor pixel a point of the stitched panorama shows: the inverse of
// the stitch's placement. Pure arithmetic.

#include <cstdint>

#include "core/pano/stitch_layout.h"

struct SensorPixel {
  int sensor = -1;  // region index in panorama order; -1 outside the panorama
  std::int32_t x = 0;  // column and row inside that region's picture
  std::int32_t y = 0;
};

// Column `x`, row `y` of the cropped panorama of `layout`. Inside an overlap
// the picture with the larger cross-fade weight (the left one up to the
// middle of the overlap, the right one from there) is named.
SensorPixel sensorPixelAt(const StitchLayout& layout, std::int32_t x, std::int32_t y);
