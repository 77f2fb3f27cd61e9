/*
 * Checks CPUColorProc pixel by pixel against referenceColor, allowing one level of difference. It
 * uses random noise and a 0/255 checker mosaic under extreme settings, a peak-signal check on a
 * real photograph, and padded strides, carried-over regions, changing settings and rejected
 * formats.
 */
#include <gtest/gtest.h>

#include <random>

#include "core/color/cpu_color_proc.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

// Builds settings from plain integers. The tests pass 1000 for every gain, gamma and brightness
// when they want the neutral case.
ColorParams params(int red, int green, int blue, int black, int gamma, int brightness) {
  ColorParams p;
  p.red1k = red, p.green1k = green, p.blue1k = blue;
  p.blackLevel1k = black, p.gamma1k = gamma, p.brightness1k = brightness;
  return p;
}

// Within one level of the reference at every pixel.
void expectMatchesReference(Image mosaic, Image out, const ColorParams& p, const char* what) {
  // The output is read as interleaved RGB24 at its own stride. The reference is read from the
  // mosaic at the same x and y, so a padded input must give the same result as a packed one.
  ASSERT_EQ(out.format(), RGB24) << what;
  for (int y = 0; y < mosaic.height(); ++y)
    for (int x = 0; x < mosaic.width(); ++x) {
      const std::array<int, 3> want = referenceColor(mosaic, x, y, p);
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(out.plane(0)[y * out.stride(0) + x * 3 + c], want[std::size_t(c)], 1)
            << what << " at " << x << "," << y << " channel " << c;
    }
}

// Noise reaches every corner of the tables (the largest and most negative
// pattern values), and settings from a hand-edited file may be anything.
TEST(CPUColorProc, MatchesTheFormulasOnNoiseAtExtremeSettings) {
  Image noise = Image::create(GRAY8, 61, 37);
  // A fixed seed makes every run see the same noise, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int y = 0; y < noise.height(); ++y)
    for (int x = 0; x < noise.width(); ++x) noise.plane(0)[y * noise.stride(0) + x] = std::uint8_t(random() & 0xFF);
  // Mosaics of 0 and 255 give the patterns' extremes.
  Image checker = Image::create(GRAY8, 16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) checker.plane(0)[y * checker.stride(0) + x] = ((x / 2 + y) % 3) ? 255 : 0;
  const struct {
    const char* what;
    ColorParams p;
  } cases[] = {
      {"neutral", params(1000, 1000, 1000, 0, 1000, 1000)},
      {"defaults", ColorParams{}},
      {"negative_black_level", params(1000, 1000, 1000, -300, 1000, 1000)},
      {"dark_gamma_3", params(2000, 2000, 2000, 100, 3000, 5000)},
      {"negative_balance", params(-1000, 1000, 1000, 0, 1000, 1000)},
      {"gamma_0_4", params(500, 700, 900, 20, 400, 800)},
  };
  CPUColorProc proc;
  // One processor serves every case, so each change of settings between calls must take effect.
  for (const auto& c : cases) {
    expectMatchesReference(noise, proc.process(noise, c.p), c.p, c.what);
    expectMatchesReference(checker, proc.process(checker, c.p), c.p, c.what);
  }
}

TEST(CPUColorProc, ThePhotographComesBack) {
  const cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  CPUColorProc proc;
  Image out = proc.process(bayerMosaic(photo), params(1000, 1000, 1000, 0, 1000, 1000));
  EXPECT_GT(psnr(toMat(out), photo, 2), 28.0);
}

// Padded rows are read by their stride, regions carry over, settings that
// change between frames take effect, and only GRAY8 mosaics are taken.
TEST(CPUColorProc, StridesRegionsSettingsAndFormats) {
  const cv::Mat photo = loadTestPhoto(40, 30);
  ASSERT_FALSE(photo.empty());
  Image packed = bayerMosaic(photo);
  const ImageRegions regions{{0, 0, 20, 30}, {20, 0, 20, 30}};
  // Each row is 64 bytes wide but holds only 40 pixels. The 24 padding bytes are 255, so reading
  // them as pixels would change the result.
  Image padded = Image::create(GRAY8, 40, 30, 64, regions);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 64; ++x)
      padded.plane(0)[y * 64 + x] = x < 40 ? packed.plane(0)[y * packed.stride(0) + x] : std::uint8_t(255);

  CPUColorProc proc;
  const ColorParams neutral = params(1000, 1000, 1000, 0, 1000, 1000);
  Image a = proc.process(padded, neutral);
  EXPECT_EQ(a.regions(), regions);
  // The output is compared with the packed mosaic, so a match shows that rows were stepped by
  // stride and not by width.
  expectMatchesReference(packed, a, neutral, "padded rows");
  const ColorParams warm = params(1500, 1000, 600, 30, 1200, 1400);
  expectMatchesReference(packed, proc.process(padded, warm), warm, "settings changed");
  expectMatchesReference(packed, proc.process(packed, neutral), neutral, "settings changed back");

  // An empty input gives an empty output without throwing, while a non-GRAY8 input throws.
  EXPECT_TRUE(proc.process(Image(), neutral).empty());
  EXPECT_THROW(proc.process(Image::create(RGB24, 4, 4), neutral), std::invalid_argument);
}

}  // namespace
