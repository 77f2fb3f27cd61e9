// Per-sensor exposure statistics of raw frames: histograms per luminance or
// Bayer channel, clipped shares, seam steps over shared strips; and the
// stage that computes them off the main thread on the newest frame only.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "core/pano/sensor_stats.h"
#include "core/pano/sensor_stats_stage.h"
#include "tests/support/pump.h"

namespace {

// A GRAY8 picture of `n` regions of w x h stacked vertically (as the camera
// delivers them), region k's pixel (x, y) = value(k, x, y).
Image stacked(int n, int w, int h, const std::function<int(int, int, int)>& value) {
  ImageRegions regions;
  for (int k = 0; k < n; ++k) regions.push_back(ImageRegion{0, k * h, w, h});
  Image image = Image::create(GRAY8, w, n * h, regions);
  for (int k = 0; k < n; ++k)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.plane(0)[std::size_t(k * h + y) * image.stride(0) + x] = std::uint8_t(value(k, x, y));
  return image;
}

BlendSettings grey() {
  BlendSettings s;
  s.blending = true;
  return s;
}

TEST(SensorStatsTest, HistogramsAndClippedSharesPerSensor) {
  // Sensor 0: a quarter at 0, the rest 100. Sensor 1: half at 255. Sensor 2: a ramp.
  Image picture = stacked(3, 8, 4, [](int k, int x, int y) {
    if (k == 0) return y == 0 ? 0 : 100;
    if (k == 1) return x < 4 ? 255 : 7;
    return x * 4 + y;
  });
  const FrameStats s = computeFrameStats(picture, grey(), HistogramMode::Luminance);
  ASSERT_EQ(s.sensors.size(), 3u);
  EXPECT_EQ(s.sensors[0].histograms.size(), 1u);
  EXPECT_EQ(s.sensors[0].histograms[0][0], 8u);
  EXPECT_EQ(s.sensors[0].histograms[0][100], 24u);
  EXPECT_DOUBLE_EQ(s.sensors[0].clippedLow, 0.25);
  EXPECT_DOUBLE_EQ(s.sensors[0].clippedHigh, 0.0);
  EXPECT_DOUBLE_EQ(s.sensors[1].clippedLow, 0.0);
  EXPECT_DOUBLE_EQ(s.sensors[1].clippedHigh, 0.5);
  EXPECT_EQ(s.sensors[1].histograms[0][255], 16u);
  for (int v = 0; v < 32; ++v) EXPECT_EQ(s.sensors[2].histograms[0][std::size_t(v)], 1u) << v;
  EXPECT_DOUBLE_EQ(s.sensors[2].clippedLow, 1.0 / 32) << "the ramp's single 0";
  EXPECT_EQ(s.seamStepPercent.size(), 2u);
}

TEST(SensorStatsTest, MosaicAsBayerChannelsOrLuminance) {
  // B G / G R cells: blue 10, greens 100 and 120, red 250; a grey picture
  // ignores the mode.
  Image mosaic = stacked(1, 4, 4, [](int, int x, int y) {
    if (y % 2 == 0) return x % 2 == 0 ? 10 : 100;
    return x % 2 == 0 ? 120 : 250;
  });
  BlendSettings colour = grey();
  colour.colour = true;
  const FrameStats channels = computeFrameStats(mosaic, colour, HistogramMode::BayerChannels);
  ASSERT_EQ(channels.sensors[0].histograms.size(), 3u);
  EXPECT_EQ(channels.sensors[0].histograms[0][250], 4u) << "red";
  EXPECT_EQ(channels.sensors[0].histograms[1][100], 4u) << "green of the blue rows";
  EXPECT_EQ(channels.sensors[0].histograms[1][120], 4u) << "green of the red rows";
  EXPECT_EQ(channels.sensors[0].histograms[2][10], 4u) << "blue";

  const FrameStats luma = computeFrameStats(mosaic, colour, HistogramMode::Luminance);
  ASSERT_EQ(luma.sensors[0].histograms.size(), 1u);
  // One sample per cell: (77 x 250 + 150 x 110 + 29 x 10) >> 8 = 140.
  EXPECT_EQ(luma.sensors[0].histograms[0][140], 4u);

  const FrameStats asGrey = computeFrameStats(mosaic, grey(), HistogramMode::BayerChannels);
  EXPECT_EQ(asGrey.sensors[0].histograms.size(), 1u);
  EXPECT_EQ(asGrey.sensors[0].histograms[0][250], 4u);
}

TEST(SensorStatsTest, SeamStepComparesTheStripsTheSensorsShare) {
  // Region 0 is 100 except its last 4 columns (80); region 1 is 100 except
  // its first 4 columns (88) and, on its rows that region 0 does not cover
  // under the offset, 250.
  const int w = 32, h = 20;
  Image picture = stacked(2, w, h, [&](int k, int x, int y) {
    if (k == 0) return x >= w - 4 ? 80 : 100;
    if (y >= h - 6) return 250;
    return x < 4 ? 88 : 100;
  });
  BlendSettings s = grey();
  s.overlap[0] = 4;
  s.offset[0] = 6;  // region 0 sits 6 rows lower: its rows 0..13 meet region 1's rows 6..19
  struct Case {
    const char* name;
    std::int32_t overlap, offset;
    bool blending;
    double expected;
  };
  const Case cases[] = {
      // Region 0 row r shows panorama row r + 6, region 1 row r: the common
      // rows are region 1's 6..19, of which 14..19 are 250.
      {"overlap and offset", 4, 6, true, 100.0 * ((8 * 88 + 6 * 250) / 14.0 - 80) / (((8 * 88 + 6 * 250) / 14.0 + 80) / 2)},
      {"overlap, no offset", 4, 0, true, 100.0 * ((14 * 88 + 6 * 250) / 20.0 - 80) / (((14 * 88 + 6 * 250) / 20.0 + 80) / 2)},
      // Blending off: the 16 edge columns on either side, no offset.
      {"edges", 4, 6, false,
       100.0 * ((14 * (4 * 88 + 12 * 100) / 16.0 + 6 * 250) / 20.0 - (4 * 80 + 12 * 100) / 16.0) /
           (((14 * (4 * 88 + 12 * 100) / 16.0 + 6 * 250) / 20.0 + (4 * 80 + 12 * 100) / 16.0) / 2)},
  };
  for (const Case& c : cases) {
    s.overlap[0] = c.overlap;
    s.offset[0] = c.offset;
    s.blending = c.blending;
    const FrameStats stats = computeFrameStats(picture, s, HistogramMode::Luminance);
    ASSERT_EQ(stats.seamStepPercent.size(), 1u) << c.name;
    ASSERT_TRUE(stats.seamStepPercent[0]) << c.name;
    EXPECT_NEAR(*stats.seamStepPercent[0], c.expected, 1e-9) << c.name;
  }

  // An offset as tall as the picture leaves no shared row: no value, no fault.
  s.blending = true;
  s.offset[0] = h;
  const FrameStats apart = computeFrameStats(picture, s, HistogramMode::Luminance);
  EXPECT_FALSE(apart.seamStepPercent[0]);
  // Equal black strips step by nothing.
  const FrameStats black = computeFrameStats(stacked(2, 8, 4, [](int, int, int) { return 0; }), grey(),
                                             HistogramMode::Luminance);
  EXPECT_EQ(black.seamStepPercent[0], 0.0);
}

TEST(SensorStatsTest, PicturesThatCannotBeMeasuredAreRefused) {
  EXPECT_THROW(computeFrameStats(Image(), grey(), HistogramMode::Luminance), std::invalid_argument);
  EXPECT_THROW(computeFrameStats(Image::create(RGB24, 4, 4), grey(), HistogramMode::Luminance),
               std::invalid_argument);
  Image outside = Image::create(GRAY8, 4, 4);
  outside.setRegions({ImageRegion{0, 0, 4, 4}, ImageRegion{0, 2, 4, 4}});
  EXPECT_THROW(computeFrameStats(outside, grey(), HistogramMode::Luminance), std::invalid_argument);
  // No regions: the whole picture is one sensor.
  Image plain = Image::create(GRAY8, 4, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(plain.plane(0) + y * plain.stride(0), 4, std::uint8_t(255));
  const FrameStats whole = computeFrameStats(plain, grey(), HistogramMode::Luminance);
  ASSERT_EQ(whole.sensors.size(), 1u);
  EXPECT_DOUBLE_EQ(whole.sensors[0].clippedHigh, 1.0);
  EXPECT_TRUE(whole.seamStepPercent.empty());
}

ImageFrame frame(int index, int value) {
  ImageFrame f;
  f.index = index;
  f.image = stacked(5, 16, 8, [value](int, int, int) { return value; });
  return f;
}

TEST(SensorStatsStageTest, ComputesTheNewestFrameAndDropsTheOnesThatWaited) {
  SensorStatsStage stage(0);
  // The first starts at once; while it runs, the next two wait in turn and
  // the older of them is dropped.
  stage.offer(frame(1, 10), grey(), HistogramMode::Luminance);
  stage.offer(frame(2, 20), grey(), HistogramMode::Luminance);
  stage.offer(frame(3, 255), grey(), HistogramMode::Luminance);
  EXPECT_EQ(stage.dropped(), 1u);
  ASSERT_TRUE(tickUntil([&] { return stage.stats().isReady() && stage.stats().value().index == 3; }));
  EXPECT_DOUBLE_EQ(stage.stats().value().sensors[4].clippedHigh, 1.0);

  // A frame that cannot be measured keeps the last statistics.
  ImageFrame bad;
  bad.index = 4;
  bad.image = Image::create(RGB24, 4, 4);
  stage.offer(bad, grey(), HistogramMode::Luminance);
  tickFor(50);
  EXPECT_EQ(stage.stats().value().index, 3);

  stage.clear();
  EXPECT_FALSE(stage.stats().isReady());
}

TEST(SensorStatsStageTest, WaitsTheIntervalBetweenComputations) {
  SensorStatsStage stage(60 * 1000 * 1000);
  stage.offer(frame(1, 10), grey(), HistogramMode::Luminance);
  ASSERT_TRUE(tickUntil([&] { return stage.stats().isReady(); }));
  stage.offer(frame(2, 20), grey(), HistogramMode::Luminance);
  tickFor(50);
  EXPECT_EQ(stage.stats().value().index, 1) << "the second frame waits out the interval";
}

TEST(SensorStatsStageTest, DestroyedWhileComputingDropsTheResult) {
  // The pool outlives the stage; the completion must not reach a dead stage.
  for (int i = 0; i < 20; ++i) {
    auto stage = std::make_unique<SensorStatsStage>(0);
    stage->offer(frame(i, 30), grey(), HistogramMode::Luminance);
    stage.reset();
  }
  tickFor(50);
}

}  // namespace
