#include "core/pano/sensor_pixel.h"

SensorPixel sensorPixelAt(const StitchLayout& layout, std::int32_t x, std::int32_t y) {
  const std::int32_t px = x + layout.left;
  const std::int32_t py = y + layout.top;
  if (x < 0 || y < 0 || px >= layout.right || py >= layout.bottom) return {};
  // The rightmost region that starts at or before the column, stepped back
  // to its left neighbour while the column lies in the first half of their
  // overlap.
  int found = -1;
  for (int i = 0; i < int(layout.regions.size()); ++i)
    if (layout.regions[i].dstX <= px) found = i;
  if (found < 0) return {};
  if (found > 0) {
    const RegionPlacement& left = layout.regions[found - 1];
    const std::int32_t into = px - layout.regions[found].dstX;  // column of the overlap, from its left edge
    if (into < left.overlap && 2 * into < left.overlap) --found;
  }
  const RegionPlacement& g = layout.regions[found];
  const std::int32_t sx = px - g.dstX;
  const std::int32_t sy = py - g.dy;
  if (sx < 0 || sx >= g.src.width || sy < 0 || sy >= g.src.height) return {};
  return SensorPixel{found, sx, sy};
}
