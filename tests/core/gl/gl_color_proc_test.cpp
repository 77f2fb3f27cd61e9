/*
 * Tests GLColorProc, which turns GRAY8 Bayer mosaics into RGB24. Its output is checked per pixel
 * against referenceColor, against the CPU stage CPUColorProc, and on flat fields whose expected
 * levels are worked out by hand. Every fixture test first needs a GL context from
 * ensureTestGLContext. The photograph tests also need the test photo, which they mosaic with
 * bayerMosaic. Settings are in thousandths, and almost every comparison allows a difference of one
 * level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/color/cpu_color_proc.h"
#include "core/gl/gl_color_proc.h"
#include "core/gl/gl_texture_storage.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

// Settings in thousandths, as stored.
struct ColorCase {
  // Becomes the instantiated test's name through the name generator, so it may hold only letters,
  // digits and underscores, as gtest requires.
  const char* what;
  ColorParams params;
};

// Arguments are the red, green and blue gains, black level, gamma and brightness, each in
// thousandths, so 1000 stands for 1.0. All other fields keep their ColorParams defaults.
ColorParams params(int red, int green, int blue, int black, int gamma, int brightness) {
  ColorParams p;
  p.red1k = red, p.green1k = green, p.blue1k = blue;
  p.blackLevel1k = black, p.gamma1k = gamma, p.brightness1k = brightness;
  return p;
}

// Unity gains, no black level, and gamma and brightness of 1: the flat-field test expects these
// settings to pass every grey level through unchanged.
const ColorParams kNeutral = params(1000, 1000, 1000, 0, 1000, 1000);

// The photograph at the settings tested: neutral, the stored defaults, a
// gamma below and above 1 with a black level, and a gamma of 0 (flat).
const ColorCase kColorCases[] = {
    {"neutral", kNeutral},
    {"defaults", ColorParams{}},
    {"gamma_0_6_black_0_05", params(900, 1000, 1100, 50, 600, 1200)},
    {"gamma_2_2", params(1000, 1000, 1000, 0, 2200, 1000)},
    {"gamma_0_is_flat", params(1000, 500, 250, 0, 0, 1000)},
};

class GLColorProcTest : public ::testing::Test {
 protected:
  // An assertion failing in SetUp skips the test body, so tests without a GL context stop here.
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }

  Image process(const Image& mosaic, const ColorParams& p) { return proc_.process(mosaic, p); }

  GLColorProc proc_;
};

class GLDemosaicPhotoTest : public GLColorProcTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(GLDemosaicPhotoTest, MatchesTheFormulasWithinOneLevel) {
  const cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  Image mosaic = bayerMosaic(photo);
  Image out = process(mosaic, GetParam().params);
  ASSERT_EQ(out.format(), RGB24);
  // The pixels are read below through plane(0), so the test stops unless the result is local.
  ASSERT_TRUE(out.local());
  // The inner ASSERT stops at the first sample off by more than one, so RecordProperty is reached
  // only when worst is 0 or 1.
  int worst = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const std::array<int, 3> want = referenceColor(mosaic, x, y, GetParam().params);
      for (int c = 0; c < 3; ++c) {
        // Row y starts stride(0) bytes after row y - 1, and each RGB24 pixel takes three bytes, so
        // channel c of pixel x sits at x * 3 + c.
        const int got = out.plane(0)[y * out.stride(0) + x * 3 + c];
        worst = std::max(worst, std::abs(got - want[std::size_t(c)]));
        ASSERT_LE(std::abs(got - want[std::size_t(c)]), 1) << x << "," << y << " channel " << c;
      }
    }
  RecordProperty("worst_level_difference", worst);
}

INSTANTIATE_TEST_SUITE_P(Settings, GLDemosaicPhotoTest, ::testing::ValuesIn(kColorCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The CPU stage that exports use without a display gives the GPU's picture
// within one level on every pixel of the photograph, at every setting.
TEST_P(GLDemosaicPhotoTest, CpuStageAgreesWithinOneLevel) {
  // This test uses a larger photograph (640 x 424) than the per-pixel reference test (320 x 212).
  const cv::Mat photo = loadTestPhoto(640, 424);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  Image mosaic = bayerMosaic(photo);
  Image gpu = process(mosaic, GetParam().params);
  ASSERT_TRUE(gpu.local());
  CPUColorProc cpu;
  Image mine = cpu.process(mosaic, GetParam().params);
  ASSERT_EQ(mine.format(), RGB24);
  ASSERT_EQ(mine.width(), gpu.width());
  ASSERT_EQ(mine.height(), gpu.height());
  int worst = 0;
  long differing = 0;
  for (int y = 0; y < gpu.height(); ++y)
    for (int x = 0; x < gpu.width() * 3; ++x) {
      const int d = std::abs(int(gpu.plane(0)[y * gpu.stride(0) + x]) - int(mine.plane(0)[y * mine.stride(0) + x]));
      worst = std::max(worst, d);
      // EXPECT_LE does not stop the test, so differing counts every sample in the picture that
      // differs at all.
      differing += d > 0;
    }
  EXPECT_LE(worst, 1) << differing << " samples differ";
  RecordProperty("samples_differing", int(differing));
}

// Edges fold back alike in both stages, down to pictures narrower than the
// patterns' reach.
TEST_F(GLColorProcTest, CpuStageAgreesOnTinyPictures) {
  // Widths and heights of 1 give pictures of a single row or a single column, and {4, 4} and {7,
  // 6} are even and odd blocks.
  const int sizes[][2] = {{1, 1}, {1, 5}, {2, 3}, {3, 2}, {5, 1}, {4, 4}, {7, 6}};
  CPUColorProc cpu;
  for (const auto& size : sizes) {
    Image mosaic = patternImage(GRAY8, size[0], size[1], 0, size[0] * 7 + size[1]);
    Image gpu = process(mosaic, kNeutral);
    ASSERT_TRUE(gpu.local());
    Image mine = cpu.process(mosaic, kNeutral);
    for (int y = 0; y < size[1]; ++y)
      for (int x = 0; x < size[0] * 3; ++x)
        ASSERT_NEAR(gpu.plane(0)[y * gpu.stride(0) + x], mine.plane(0)[y * mine.stride(0) + x], 1)
            << size[0] << " x " << size[1] << " at byte " << x << ", row " << y;
  }
}

// The right Bayer phase restores the photograph closely; a wrong one (or
// swapped channels) would not come near.
TEST_F(GLColorProcTest, NeutralDemosaicRestoresThePhotograph) {
  const cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  Image out = process(bayerMosaic(photo), kNeutral);
  EXPECT_GT(psnr(toMat(out), photo, 2), 28.0);
}

TEST_F(GLColorProcTest, FlatFieldGivesItsGreyEverywhere) {
  // The levels include both ends of the range (0 and 255) and their neighbours (1 and 254).
  for (int level : {0, 1, 37, 128, 254, 255}) {
    // The field is 9 x 7, so both sides are odd.
    Image flat = Image::create(GRAY8, 9, 7);
    for (int y = 0; y < 7; ++y) std::fill_n(flat.plane(0) + y * flat.stride(0), 9, std::uint8_t(level));
    Image out = process(flat, kNeutral);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9 * 3; ++x) ASSERT_EQ(out.plane(0)[y * out.stride(0) + x], level) << level;
  }
}

struct GammaCase {
  const char* what;
  int gamma, black;  // thousandths
  int level;     // the flat field
  int expected;  // every channel of the output
};

class GLGammaTest : public GLColorProcTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(GLGammaTest, CurveOfAFlatField) {
  const GammaCase& c = GetParam();
  Image flat = Image::create(GRAY8, 6, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(flat.plane(0) + y * flat.stride(0), 6, std::uint8_t(c.level));
  Image out = process(flat, params(1000, 1000, 1000, c.black, c.gamma, 1000));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6 * 3; ++x) ASSERT_NEAR(out.plane(0)[y * out.stride(0) + x], c.expected, 1) << c.what;
}

// For square_at_2, 0.252 of full scale is 0.252 x 255, about 64. With level 16, 256 x (16 / 255)^2
// is about 1.008, which is above full scale and gives 255. For above_black, 0.372 x 255 is about
// 95.
INSTANTIATE_TEST_SUITE_P(
    Curves, GLGammaTest,
    ::testing::Values(GammaCase{"identity_at_1", 1000, 0, 77, 77},
                      // 256 (s / 255)^2: 256 x (8 / 255)^2 = 0.252 of full scale.
                      GammaCase{"square_at_2", 2000, 0, 8, 64}, GammaCase{"square_saturates", 2000, 0, 16, 255},
                      // Black level 0.02: 5 / 255 = 0.0196 is below it, 100 / 255 - 0.02 = 0.372.
                      GammaCase{"below_black", 1000, 20, 5, 0}, GammaCase{"above_black", 1000, 20, 100, 95},
                      GammaCase{"gamma_0_is_flat", 0, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GLColorProcScale, GammaScaleIsOneAtGammaOneAnd256AtTwo) {
  // Exact float equality is checked here, so gammaScale must return exactly 1 and 256.
  EXPECT_EQ(GLColorProc::gammaScale(1.0f), 1.0f);
  EXPECT_EQ(GLColorProc::gammaScale(2.0f), 256.0f);
}

TEST_F(GLColorProcTest, OutputIsATextureImageWithTheSourceSizeAndRegions) {
  // The two regions, 4 and 6 pixels wide, side by side cover the full 10-pixel width.
  const ImageRegions regions{{0, 0, 4, 6}, {4, 0, 6, 6}};
  Image mosaic = Image::create(GRAY8, 10, 6, regions);
  Image out = process(mosaic, kNeutral);
  EXPECT_EQ(out.storage()->kind(), "gltex");
  EXPECT_EQ(out.format(), RGB24);
  EXPECT_EQ(out.width(), 10);
  EXPECT_EQ(out.height(), 6);
  EXPECT_EQ(out.regions(), regions);
  // An empty input gives an empty output instead of a texture.
  EXPECT_TRUE(process(Image(), kNeutral).empty());
}

}  // namespace
