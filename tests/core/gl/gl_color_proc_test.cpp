#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "core/gl/gl_color_proc.h"
#include "core/gl/gl_texture_storage.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

struct ColorParams {
  const char* what;
  float red, green, blue, black, gamma, brightness;
};

const ColorParams kNeutral{"neutral", 1, 1, 1, 0, 1, 1};

// The demosaic and colour steps written out on the CPU in double precision:
// the five neighbour sums, the four patterns, the choice by site parity
// (first red at (1, 1)), then black level, gamma, brightness and balance.
// Samples outside the image mirror back in as the GPU's mirrored-repeat
// wrapping does (-1 reads 0, -2 reads 1).
std::array<int, 3> cpuDemosaic(Image& mosaic, int x, int y, const ColorParams& p) {
  const int w = mosaic.width(), h = mosaic.height();
  auto mirror = [](int i, int n) { return i < 0 ? -i - 1 : i >= n ? 2 * n - i - 1 : i; };
  auto s = [&](int dx, int dy) {
    return mosaic.plane(0)[mirror(y + dy, h) * mosaic.stride(0) + mirror(x + dx, w)] / 255.0;
  };
  const double C = s(0, 0);
  const double A = s(0, -2) + s(0, 2);
  const double B = s(0, -1) + s(0, 1);
  const double D = s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1);
  const double E = s(-2, 0) + s(2, 0);
  const double F = s(-1, 0) + s(1, 0);
  const double cross = (4 * C + 2 * B + 2 * F - A - E) / 8;
  const double checker = (6 * C + 2 * D - 1.5 * A - 1.5 * E) / 8;
  const double theta = (5 * C + 4 * F - D - E + 0.5 * A) / 8;
  const double phi = (5 * C + 4 * B - D - A + 0.5 * E) / 8;
  const int px = (x + 1) % 2, py = (y + 1) % 2;
  std::array<double, 3> rgb;
  if (py == 0)
    rgb = px == 0 ? std::array<double, 3>{C, cross, checker} : std::array<double, 3>{theta, C, phi};
  else
    rgb = px == 0 ? std::array<double, 3>{phi, C, theta} : std::array<double, 3>{checker, cross, C};
  const double balance[3] = {p.red, p.green, p.blue};
  const double gammas = std::pow(256.0, double(p.gamma) - 1.0);
  std::array<int, 3> out;
  for (int c = 0; c < 3; ++c) {
    double v = std::max(0.0, rgb[std::size_t(c)] - double(p.black));
    v = gammas * std::pow(v, double(p.gamma));
    v = v * double(p.brightness) * balance[c];
    out[std::size_t(c)] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  }
  return out;
}

class GLColorProcTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }

  Image process(const Image& mosaic, const ColorParams& p) {
    return proc_.process(mosaic, p.red, p.green, p.blue, p.black, p.gamma, p.brightness, 1, 1);
  }

  GLColorProc proc_;
};

class GLDemosaicPhotoTest : public GLColorProcTest, public ::testing::WithParamInterface<ColorParams> {};

TEST_P(GLDemosaicPhotoTest, MatchesTheFormulasWithinOneLevel) {
  const cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  Image mosaic = bayerMosaic(photo);
  Image out = process(mosaic, GetParam());
  ASSERT_EQ(out.format(), RGB24);
  ASSERT_TRUE(out.local());
  int worst = 0;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) {
      const std::array<int, 3> want = cpuDemosaic(mosaic, x, y, GetParam());
      for (int c = 0; c < 3; ++c) {
        const int got = out.plane(0)[y * out.stride(0) + x * 3 + c];
        worst = std::max(worst, std::abs(got - want[std::size_t(c)]));
        ASSERT_LE(std::abs(got - want[std::size_t(c)]), 1) << x << "," << y << " channel " << c;
      }
    }
  RecordProperty("worst_level_difference", worst);
}

INSTANTIATE_TEST_SUITE_P(Settings, GLDemosaicPhotoTest,
                         ::testing::Values(kNeutral, ColorParams{"defaults", 1.177f, 1.268f, 1.645f, 0.02f, 1.0f, 1.97f},
                                           ColorParams{"gamma_0_6_black_0_05", 0.9f, 1.0f, 1.1f, 0.05f, 0.6f, 1.2f},
                                           ColorParams{"gamma_2_2", 1, 1, 1, 0, 2.2f, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// The right Bayer phase restores the photograph closely; a wrong one (or
// swapped channels) would not come near.
TEST_F(GLColorProcTest, NeutralDemosaicRestoresThePhotograph) {
  const cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  Image out = process(bayerMosaic(photo), kNeutral);
  EXPECT_GT(psnr(toMat(out), photo, 2), 28.0);
}

TEST_F(GLColorProcTest, FlatFieldGivesItsGreyEverywhere) {
  for (int level : {0, 1, 37, 128, 254, 255}) {
    Image flat = Image::create(GRAY8, 9, 7);
    for (int y = 0; y < 7; ++y) std::fill_n(flat.plane(0) + y * flat.stride(0), 9, std::uint8_t(level));
    Image out = process(flat, kNeutral);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 9 * 3; ++x) ASSERT_EQ(out.plane(0)[y * out.stride(0) + x], level) << level;
  }
}

struct GammaCase {
  const char* what;
  float gamma, black;
  int level;     // the flat field
  int expected;  // every channel of the output
};

class GLGammaTest : public GLColorProcTest, public ::testing::WithParamInterface<GammaCase> {};

TEST_P(GLGammaTest, CurveOfAFlatField) {
  const GammaCase& c = GetParam();
  Image flat = Image::create(GRAY8, 6, 4);
  for (int y = 0; y < 4; ++y) std::fill_n(flat.plane(0) + y * flat.stride(0), 6, std::uint8_t(c.level));
  Image out = process(flat, ColorParams{"", 1, 1, 1, c.black, c.gamma, 1});
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6 * 3; ++x) ASSERT_NEAR(out.plane(0)[y * out.stride(0) + x], c.expected, 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Curves, GLGammaTest,
    ::testing::Values(GammaCase{"identity_at_1", 1.0f, 0, 77, 77},
                      // 256 (s / 255)^2: 256 x (8 / 255)^2 = 0.252 of full scale.
                      GammaCase{"square_at_2", 2.0f, 0, 8, 64}, GammaCase{"square_saturates", 2.0f, 0, 16, 255},
                      // Black level 0.02: 5 / 255 = 0.0196 is below it, 100 / 255 - 0.02 = 0.372.
                      GammaCase{"below_black", 1.0f, 0.02f, 5, 0}, GammaCase{"above_black", 1.0f, 0.02f, 100, 95},
                      GammaCase{"gamma_0_is_flat", 0.0f, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GLColorProcScale, GammaScaleIsOneAtGammaOneAnd256AtTwo) {
  EXPECT_EQ(GLColorProc::gammaScale(1.0f), 1.0f);
  EXPECT_EQ(GLColorProc::gammaScale(2.0f), 256.0f);
}

TEST_F(GLColorProcTest, OutputIsATextureImageWithTheSourceSizeAndRegions) {
  const ImageRegions regions{{0, 0, 4, 6}, {4, 0, 6, 6}};
  Image mosaic = Image::create(GRAY8, 10, 6, regions);
  Image out = process(mosaic, kNeutral);
  EXPECT_EQ(out.storage()->kind(), "gltex");
  EXPECT_EQ(out.format(), RGB24);
  EXPECT_EQ(out.width(), 10);
  EXPECT_EQ(out.height(), 6);
  EXPECT_EQ(out.regions(), regions);
  EXPECT_TRUE(process(Image(), kNeutral).empty());
}

}  // namespace
