#pragma once
// Exposure statistics of one raw camera frame, per sensor: histograms of the
// raw samples (before any demosaic), the share of samples clipped at 0 and
// at full scale, and the brightness step across each seam, measured on the
// strips that neighbouring sensors share. Pure computation; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/image/image.h"
#include "core/pano/blend_settings.h"

enum class HistogramMode {
  Luminance,      // one histogram; a mosaic's 2 x 2 cells count as one luminance sample each
  BayerChannels,  // a mosaic's red, green (both) and blue samples apart; grey pictures as Luminance
};

using Histogram = std::array<std::uint32_t, 256>;

struct SensorStats {
  // One histogram (luminance) or three (red, green, blue).
  std::vector<Histogram> histograms;
  double clippedLow = 0;   // share of raw samples at 0
  double clippedHigh = 0;  // share of raw samples at full scale (255)

  bool operator==(const SensorStats& o) const {
    return histograms == o.histograms && clippedLow == o.clippedLow && clippedHigh == o.clippedHigh;
  }
};

struct FrameStats {
  std::int32_t index = 0;  // the frame's
  HistogramMode mode = HistogramMode::Luminance;
  std::vector<SensorStats> sensors;  // panorama order
  // Seam s joins sensor s and s + 1: 100 x (right - left) / (mean of both)
  // of the mean raw brightness on either side. Empty where the two pictures
  // share no rows or the stitch cannot place them.
  std::vector<std::optional<double>> seamStepPercent;

  bool operator==(const FrameStats& o) const {
    return index == o.index && mode == o.mode && sensors == o.sensors && seamStepPercent == o.seamStepPercent;
  }
  bool operator!=(const FrameStats& o) const { return !(*this == o); }
};

// Columns measured on either side of a seam without overlap (blending off,
// or no calibrated overlap).
constexpr std::int32_t kSeamEdgeColumns = 16;

// The statistics of `picture` (one 8-bit plane; its regions are the
// sensors in panorama order, none meaning one sensor covering it all),
// with the seams placed as `settings` places them (`colour`: a BGGR
// mosaic with red at (1, 1) of each region). Throws std::invalid_argument
// for a picture that is empty, not 8-bit grey, or whose regions leave it.
FrameStats computeFrameStats(Image picture, const BlendSettings& settings, HistogramMode mode);
