// sensorPixelAt against the stitch itself: each sensor pixel carries its own
// sensor number and coordinates, so wherever one picture alone covers the
// panorama the stitched pixel says which sensor pixel it came from.

#include <gtest/gtest.h>

#include <vector>

#include "core/pano/sensor_pixel.h"
#include "core/pano/stitch_rows.h"

namespace {

constexpr int kW = 752;
constexpr int kH = 480;
constexpr int kSensors = 5;

// Sensor k's pixel (x, y) as four bytes: k, x low, x high with y high, y low.
void encode(std::uint8_t* p, int k, int x, int y) {
  p[0] = std::uint8_t(k);
  p[1] = std::uint8_t(x & 255);
  p[2] = std::uint8_t((x >> 8) | ((y >> 8) << 4));
  p[3] = std::uint8_t(y & 255);
}

SensorPixel decode(const std::uint8_t* p) {
  return SensorPixel{p[0], p[1] | ((p[2] & 15) << 8), p[3] | ((p[2] >> 4) << 8)};
}

struct Case {
  const char* name;
  BlendSettings settings;
};

TEST(SensorPixel, NamesTheSensorPixelTheStitchPutsThere) {
  BlendSettings calibrated;
  calibrated.overlap = {40, 0, 100, 7};
  calibrated.offset = {6, -9, 0, 3};
  BlendSettings off = calibrated;
  off.blending = false;
  for (const Case& c : {Case{"calibrated", calibrated}, Case{"blending off", off}, Case{"none", BlendSettings()}}) {
    SCOPED_TRACE(c.name);
    ImageRegions regions;
    std::vector<std::uint8_t> in(std::size_t(kW) * kH * kSensors * 4);
    for (int k = 0; k < kSensors; ++k) {
      // Stored out of panorama order, as the camera's slots are.
      const int slot = (k * 2) % kSensors;
      regions.push_back(ImageRegion{0, slot * kH, kW, kH});
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) encode(&in[(std::size_t(slot * kH + y) * kW + x) * 4], k, x, y);
    }
    StitchLayout layout;
    ASSERT_EQ(computeStitchLayout(regions, kW, kH * kSensors, 4, c.settings, layout), StitchLayoutStatus::Ok);
    const int w = layout.right - layout.left, h = layout.bottom - layout.top;
    std::vector<std::uint8_t> out(std::size_t(w) * h * 4);
    stitchRows(layout, in.data(), kW * 4, out.data(), w * 4, 4);

    int checked = 0, faded = 0;
    for (int y = 0; y < h; y += 7) {
      for (int x = 0; x < w; ++x) {
        const SensorPixel got = sensorPixelAt(layout, x, y);
        ASSERT_GE(got.sensor, 0) << x << "," << y;
        const RegionPlacement& g = layout.regions[got.sensor];
        const int px = x + layout.left;
        const bool inLeftSeam = got.sensor > 0 && px < g.dstX + layout.regions[got.sensor - 1].overlap;
        const bool inRightSeam = g.overlap > 0 && px >= g.dstX + kW - g.overlap;
        if (inLeftSeam || inRightSeam) {
          // A cross-faded column: the nearer half's picture is named.
          const RegionPlacement& left = inLeftSeam ? layout.regions[got.sensor - 1] : g;
          const int into = inLeftSeam ? px - g.dstX : px - (layout.regions[got.sensor + 1].dstX);
          EXPECT_EQ(inLeftSeam, 2 * into >= left.overlap) << x;
          ++faded;
          continue;
        }
        const SensorPixel want = decode(&out[(std::size_t(y) * w + x) * 4]);
        ASSERT_EQ(got.sensor, want.sensor) << x << "," << y;
        ASSERT_EQ(got.x, want.x) << x << "," << y;
        ASSERT_EQ(got.y, want.y) << x << "," << y;
        ++checked;
      }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(faded > 0, c.settings.blending && c.settings.overlap != decltype(c.settings.overlap){});
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{w, 0}, std::pair{0, h}})
      EXPECT_EQ(sensorPixelAt(layout, x, y).sensor, -1) << x << "," << y;
  }
}

}  // namespace
