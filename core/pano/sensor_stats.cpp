/*
 * Computes one raw frame's statistics per sensor. computeFrameStats places the regions with
 * computeStitchLayout, so seams use the stitch's own overlaps and offsets. sensorStats then fills
 * each region's histograms and clipped shares, and seamStep compares the mean brightness of the
 * two strips that meet at each seam.
 */
#include "core/pano/sensor_stats.h"

#include <algorithm>
#include <stdexcept>

#include "core/pano/stitch_layout.h"

namespace {

struct Plane {
  const std::uint8_t* pixels;
  std::int32_t stride;
  const std::uint8_t* at(std::int32_t x, std::int32_t y) const { return pixels + std::ptrdiff_t(y) * stride + x; }
};

// Rec. 601 weights in 8-bit fixed point.
std::uint8_t luma(int r, int g, int b) { return std::uint8_t((77 * r + 150 * g + 29 * b) >> 8); }

SensorStats sensorStats(const Plane& p, const ImageRegion& r, bool mosaic, HistogramMode mode) {
  SensorStats s;
  const bool channels = mosaic && mode == HistogramMode::BayerChannels;
  s.histograms.assign(channels ? 3 : 1, Histogram{});
  std::uint64_t low = 0, high = 0;
  for (std::int32_t y = 0; y < r.height; ++y) {
    const std::uint8_t* row = p.at(r.x, r.y + y);
    for (std::int32_t x = 0; x < r.width; ++x) {
      // Clipping counts every sample, including a trailing odd row or column that a mosaic's
      // histograms skip.
      low += row[x] == 0;
      high += row[x] == 255;
    }
    if (channels) {
      // B G / G R: even rows hold blue and green, odd rows green and red.
      Histogram& even = s.histograms[(y & 1) ? 1 : 2];
      Histogram& odd = s.histograms[(y & 1) ? 0 : 1];
      for (std::int32_t x = 0; x + 1 < r.width; x += 2) {
        ++even[row[x]];
        ++odd[row[x + 1]];
      }
    } else if (!mosaic) {
      for (std::int32_t x = 0; x < r.width; ++x) ++s.histograms[0][row[x]];
    } else if ((y & 1) == 0 && y + 1 < r.height) {
      const std::uint8_t* next = row + p.stride;
      for (std::int32_t x = 0; x + 1 < r.width; x += 2)
        ++s.histograms[0][luma(next[x + 1], (row[x + 1] + next[x]) / 2, row[x])];
    }
  }
  // Width and height are positive here, because computeFrameStats throws on every region
  // computeStitchLayout rejects.
  const double n = double(r.width) * r.height;
  s.clippedLow = double(low) / n;
  s.clippedHigh = double(high) / n;
  return s;
}

// Mean of columns [x0, x0 + w) of `r` over the region's rows y0 .. y1 - 1.
double stripMean(const Plane& p, const ImageRegion& r, std::int32_t x0, std::int32_t w, std::int32_t y0,
                 std::int32_t y1) {
  std::uint64_t sum = 0;
  for (std::int32_t y = y0; y < y1; ++y) {
    const std::uint8_t* row = p.at(r.x + x0, r.y + y);
    for (std::int32_t x = 0; x < w; ++x) sum += row[x];
  }
  return double(sum) / (double(w) * (y1 - y0));
}

std::optional<double> seamStep(const Plane& p, const RegionPlacement& a, const RegionPlacement& b) {
  // Panorama row v shows row v - dy of each picture.
  const std::int32_t top = std::max(a.dy, b.dy);
  const std::int32_t bottom = std::min(a.dy + a.src.height, b.dy + b.src.height);
  if (bottom <= top) return std::nullopt;
  // Both sides of an overlap show the same scene; without one, the edges
  // that meet stand in for it.
  const std::int32_t w = a.overlap > 0 ? a.overlap : std::min({kSeamEdgeColumns, a.src.width, b.src.width});
  const double left = stripMean(p, a.src, a.src.width - w, w, top - a.dy, bottom - a.dy);
  const double right = stripMean(p, b.src, 0, w, top - b.dy, bottom - b.dy);
  // Only two black strips reach this, and they give 0 instead of a division by zero. For example,
  // left 100 and right 110 give 100 x 10 / 105, about 9.5 percent.
  if (left + right <= 0) return 0.0;
  return 100.0 * (right - left) / ((left + right) / 2);
}

}  // namespace

FrameStats computeFrameStats(Image picture, const BlendSettings& settings, HistogramMode mode) {
  if (picture.empty()) throw std::invalid_argument("no picture");
  if (picture.format() != GRAY8) throw std::invalid_argument("not an 8-bit grey picture");
  const LocalImageStorage* local = picture.local();
  ImageRegions regions = local->regions();
  if (regions.empty()) regions.push_back(ImageRegion{0, 0, local->width(), local->height()});

  StitchLayout layout;
  const StitchLayoutStatus placed =
      computeStitchLayout(regions, local->width(), local->height(), 1, settings, layout);
  // NoCommonRow still yields histograms; each seam checks on its own whether its pictures share
  // rows.
  if (placed == StitchLayoutStatus::BadRegions) throw std::invalid_argument("regions outside the picture");

  const Plane p{picture.plane(0), picture.stride(0)};
  FrameStats out;
  out.mode = mode;
  for (const ImageRegion& r : regions) out.sensors.push_back(sensorStats(p, r, settings.colour, mode));
  for (std::size_t s = 0; s + 1 < regions.size(); ++s)
    out.seamStepPercent.push_back(seamStep(p, layout.regions[s], layout.regions[s + 1]));
  return out;
}
