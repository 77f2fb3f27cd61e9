/*
 * Places the regions side by side from column 0, each starting where the previous one's calibrated
 * overlap begins, and shifts each by its calibrated offset. The crop is the rows every picture
 * covers and the columns any picture reaches.
 */
#include "core/pano/stitch_layout.h"

#include <algorithm>
#include <limits>

namespace {

bool insidePicture(const ImageRegion& r, std::int32_t width, std::int32_t height) {
  // The sums are 64-bit so that x + width cannot overflow.
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
         std::int64_t(r.x) + r.width <= width && std::int64_t(r.y) + r.height <= height;
}

// Clears the lowest bit, rounding down: 33 becomes 32 and -3 becomes -4.
std::int32_t evenIf(bool colour, std::int32_t v) { return colour ? (v & ~std::int32_t(1)) : v; }

}  // namespace

StitchLayoutStatus computeStitchLayout(const ImageRegions& regions, std::int32_t imageWidth,
                                       std::int32_t imageHeight, int bytesPerPixel,
                                       const BlendSettings& s, StitchLayout& layout) {
  const std::size_t n = regions.size();
  layout.regions.resize(n);
  if (n == 0) return StitchLayoutStatus::BadRegions;

  std::int64_t sumWidth = 0;
  std::int32_t maxHeight = 0;
  for (const ImageRegion& r : regions) {
    if (!insidePicture(r, imageWidth, imageHeight)) return StitchLayoutStatus::BadRegions;
    sumWidth += r.width;
    maxHeight = std::max(maxHeight, r.height);
  }
  // One panorama row in bytes must fit in 32 bits.
  if (sumWidth * bytesPerPixel > std::numeric_limits<std::int32_t>::max()) return StitchLayoutStatus::BadRegions;
  const auto W = static_cast<std::int32_t>(sumWidth);
  const std::int32_t H = maxHeight;

  std::int32_t top = 0, bottom = H, left = W, right = 0;
  std::int32_t p = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const ImageRegion& r = regions[i];
    // With blending off, or for seams beyond kSeams, a region gets no overlap and no shift.
    const bool calibrated = s.blending && i < std::size_t(BlendSettings::kSeams);
    std::int32_t overlap = 0;
    if (calibrated && i + 1 < n) {
      const std::int32_t widest = std::min(r.width, regions[i + 1].width);
      overlap = evenIf(s.colour, std::clamp(s.overlap[i], 0, widest));
    }
    const std::int32_t dy = calibrated ? std::clamp(evenIf(s.colour, s.offset[i]), -r.height, r.height) : 0;

    RegionPlacement& out = layout.regions[i];
    out.src = r;
    out.dy = dy;
    out.dstX = p;
    out.overlap = overlap;

    top = std::max(top, dy);
    bottom = std::min(bottom, r.height + dy);
    right = std::min(W, std::max(right, p + r.width));
    left = std::max(0, std::min(left, p));
    // Overlap never exceeds r.width, so p never moves back. For example, widths 100 and 100 with
    // overlap 20 put the second region at column 80, giving right 180 of width 200.
    p += r.width - overlap;
  }
  layout.width = W;
  layout.height = H;
  layout.top = top;
  layout.bottom = bottom;
  layout.left = left;
  layout.right = right;
  return bottom > top ? StitchLayoutStatus::Ok : StitchLayoutStatus::NoCommonRow;
}
