#pragma once
// The values the stitch reads for one frame: the active calibration preset
// and the two switches.

#include <array>
#include <cstdint>

struct BlendSettings {
  static constexpr int kSeams = 4;  // S1-S2 .. S4-S5

  // Seam s joins region s and s + 1: horizontal overlap in whole pixels and
  // vertical offset of region s in whole rows (region 4 is the reference).
  std::array<std::int32_t, kSeams> overlap{};
  std::array<std::int32_t, kSeams> offset{};
  // Bayer mosaics: overlaps and offsets keep the 2 x 2 phase.
  bool colour = false;
  // Off: pictures edge to edge, no shift, no cross-fade.
  bool blending = true;

  bool operator==(const BlendSettings& o) const {
    return overlap == o.overlap && offset == o.offset && colour == o.colour && blending == o.blending;
  }
  bool operator!=(const BlendSettings& o) const { return !(*this == o); }
};
