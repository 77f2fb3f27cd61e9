#pragma once
// Where each region of a frame lands in the panorama and which rows and
// columns every picture covers. Pure arithmetic, no pixels.

#include <cstdint>
#include <vector>

#include "core/image/image_format.h"
#include "core/pano/blend_settings.h"

struct RegionPlacement {
  ImageRegion src;           // inside the input picture
  std::int32_t dy = 0;       // vertical shift, within +-src.height
  std::int32_t dstX = 0;     // first panorama column
  std::int32_t overlap = 0;  // columns shared with the next region; 0 for the last
};

struct StitchLayout {
  std::vector<RegionPlacement> regions;
  std::int32_t width = 0;   // all regions side by side
  std::int32_t height = 0;  // the tallest region
  // The crop, in panorama coordinates: [left, right) x [top, bottom).
  std::int32_t top = 0;
  std::int32_t bottom = 0;
  std::int32_t left = 0;
  std::int32_t right = 0;
};

enum class StitchLayoutStatus {
  Ok,
  BadRegions,   // a region is empty or leaves the picture, or the panorama is too wide
  NoCommonRow,  // the offsets leave no row that every picture covers
};

// Places `regions` (panorama order) of a picture `imageWidth` x `imageHeight`
// with `bytesPerPixel` bytes a pixel, reusing `layout`'s storage.
//
// Overlaps are clamped to [0, the narrower of the two neighbours] before
// placing, so a seam never reads or writes outside either picture and every
// region reaches further right than the one before it. Colour rounding
// clears the lowest bit of each overlap (after that clamp) and each offset
// (before its clamp to +-height).
StitchLayoutStatus computeStitchLayout(const ImageRegions& regions, std::int32_t imageWidth,
                                       std::int32_t imageHeight, int bytesPerPixel,
                                       const BlendSettings& settings, StitchLayout& layout);
