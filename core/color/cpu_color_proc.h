#pragma once
// The display's colour stage on the CPU, for exports where no GL context is
// at hand: the same demosaic (gradient-corrected linear interpolation,
// Malvar-He-Cutler, its five filter patterns chosen by site parity; samples
// past an edge mirror back in as the GPU's mirrored-repeat wrapping reads
// them) and the same colour steps (black level, gamma, brightness, balance),
// so its pictures agree with the GPU stage's within one level on every pixel.
//
// Every pattern is a multiple of 1/16 of a level, so the colour steps of a
// channel are a table over those values, built once per set of parameters:
// a frame costs vectorised integer sums and three look-ups per pixel. Not
// thread-safe: one object per thread.

#include <array>
#include <cstdint>
#include <vector>

#include "core/color/color_params.h"
#include "core/image/image.h"

class CPUColorProc {
 public:
  // The demosaiced picture of a GRAY8 mosaic as a new local RGB24 image with
  // the mosaic's size and regions; (firstRedX, firstRedY) is the position of
  // the first red sample. `params.raw` is the caller's business (it is not
  // looked at). Empty for an empty mosaic; throws std::invalid_argument for
  // another format.
  Image process(Image mosaic, const ColorParams& params, int firstRedX = 1, int firstRedY = 1);

  // Pattern values in sixteenths of a level, over every mosaic: the range the
  // tables cover.
  static constexpr int kMinSixteenths = -3060;
  static constexpr int kMaxSixteenths = 7140;

 private:
  void buildTables(const ColorParams& params);

  bool haveTables_ = false;
  ColorParams tablesFor_;
  // Per channel (r, g, b): the output level of each pattern value, indexed
  // by sixteenths - kMinSixteenths.
  std::array<std::vector<std::uint8_t>, 3> tables_;
  std::vector<std::uint8_t> padded_;    // the mosaic with two mirrored samples around it
  std::vector<std::int16_t> patterns_;  // one row's cross, checker, theta and phi
};
