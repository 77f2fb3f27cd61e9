/*
 * Tests GLYUV420_Convert, which turns GRAY8, RGB24, RGBA32 and YUV420 images into YUV420 in
 * "gltex" storage. The photo tests download each output plane with local() and compare it with
 * luma and chroma formulas computed on the CPU from the untouched input, allowing one level of
 * difference. A checkerboard test shows that chroma is sampled from single pixels and not
 * averaged. The last test covers lookup, pass-through of YUV420, GRAY8 reusing its texture as Y,
 * the empty result for other formats and synchronous submit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core/gl/gl_texture_storage.h"
#include "core/gl/gl_yuv420_convert.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/core/gl/photo_mosaic.h"

namespace {

class GLYUV420ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }
};

// The planes' formulas on the CPU, from 8-bit R, G, B.
int level(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }
// These are the BT.601 luma weights, e.g. pure red (255, 0, 0) gives 0.299 × 255 = 76.2, so 76.
int lumaOf(const std::uint8_t* p) { return level((0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0); }
// Plane 1 is U and plane 2 is V, offset by 0.5. For V the coefficients sum to zero, so a grey
// pixel maps to level(0.5) = 128.
int chromaOf(const std::uint8_t* p, int plane) {
  const double r = p[0] / 255.0, g = p[1] / 255.0, b = p[2] / 255.0;
  return plane == 1 ? level(-0.14713 * r - 0.28886 * g + 0.436 * b + 0.5)
                    : level(0.615 * r - 0.51499 * g - 0.10001 * b + 0.5);
}

struct PhotoCase {
  const char* what;
  ImageFormat format;
  bool onGpu;  // the input is a "gltex" image already
};

class GLYUV420PhotoTest : public GLYUV420ConvertTest, public ::testing::WithParamInterface<PhotoCase> {};

// Y at every pixel; U and V at half size, each from one pixel of its 2 x 2
// block (nearest sampling, no averaging): within one level of the formula.
TEST_P(GLYUV420PhotoTest, PlanesMatchTheFormulasWithinOneLevel) {
  const PhotoCase& c = GetParam();
  // RGB, 320 x 212, or empty when the photo cannot be read.
  cv::Mat photo = loadTestPhoto(320, 212);
  ASSERT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  // The RGBA case gives every pixel four bytes, so the shader must read RGBA input.
  if (c.format == RGBA32) cv::cvtColor(photo, photo, cv::COLOR_RGB2RGBA);
  const int bpp = bytesPerPixel(c.format);
  Image input = Image::wrap(c.format, photo.cols, photo.rows, int(photo.step), photo.data, true);
  // The two half-width regions must come back unchanged on the output.
  input.setRegions({{0, 0, 160, 212}, {160, 0, 160, 212}});
  // `input` stays local for the CPU reference, while `source` may be replaced by its uploaded
  // texture.
  Image source = input;
  if (c.onGpu) {
    GLTextureImageRef texture = GLTextureImage::create();
    texture->upload(*input.local());
    source = texture->toImage();
  }

  GLYUV420_Convert converter;
  Image yuv = converter.convert(source);
  ASSERT_EQ(yuv.format(), YUV420);
  EXPECT_EQ(yuv.storage()->kind(), "gltex");
  EXPECT_EQ(yuv.regions(), input.regions());
  // Downloads the three planes so they can be read on the CPU.
  ASSERT_TRUE(yuv.local());
  auto rgb = [&](int x, int y) { return input.plane(0) + y * input.stride(0) + x * bpp; };
  int worst = 0;
  for (int y = 0; y < 212; ++y)
    for (int x = 0; x < 320; ++x) {
      const int d = std::abs(yuv.plane(0)[y * yuv.stride(0) + x] - lumaOf(rgb(x, y)));
      worst = std::max(worst, d);
      ASSERT_LE(d, 1) << "Y at " << x << "," << y;
    }
  // The chroma planes are 160 x 106, half of 320 x 212 in each direction.
  for (int plane : {1, 2})
    for (int y = 0; y < 106; ++y)
      for (int x = 0; x < 160; ++x) {
        const int got = yuv.plane(plane)[y * yuv.stride(plane) + x];
        // Which pixel of the 2 x 2 block is sampled is not pinned down, so the closest of the four
        // formulas counts.
        int best = 255;
        for (int dy = 0; dy < 2; ++dy)
          for (int dx = 0; dx < 2; ++dx)
            best = std::min(best, std::abs(got - chromaOf(rgb(2 * x + dx, 2 * y + dy), plane)));
        worst = std::max(worst, best);
        ASSERT_LE(best, 1) << "plane " << plane << " at " << x << "," << y;
      }
  // Records the worst difference in the test's XML output even when every assertion passes.
  RecordProperty("worst_level_difference", worst);
}

INSTANTIATE_TEST_SUITE_P(Inputs, GLYUV420PhotoTest,
                         ::testing::Values(PhotoCase{"rgb_local", RGB24, false}, PhotoCase{"rgba_gltex", RGBA32, true}),
                         [](const auto& info) { return std::string(info.param.what); });

// A one-pixel checkerboard of two colours: every chroma sample is one of the
// two colours' values, never their average.
TEST_F(GLYUV420ConvertTest, HalfSizePlanesSampleWithoutAveraging) {
  const std::uint8_t colours[2][3] = {{250, 20, 40}, {10, 200, 230}};
  Image board = Image::create(RGB24, 64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) std::copy_n(colours[(x + y) % 2], 3, board.plane(0) + y * board.stride(0) + x * 3);
  GLYUV420_Convert converter;
  Image yuv = converter.convert(board);
  ASSERT_TRUE(yuv.local());
  for (int plane : {1, 2})
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        const int got = yuv.plane(plane)[y * yuv.stride(plane) + x];
        // The distance to whichever of the two colours is closer.
        const int near = std::min(std::abs(got - chromaOf(colours[0], plane)), std::abs(got - chromaOf(colours[1], plane)));
        ASSERT_LE(near, 1) << "plane " << plane << " at " << x << "," << y << ": " << got;
      }
}

TEST_F(GLYUV420ConvertTest, EachInputFormatGetsItsOwnTreatment) {
  // A converter must be registered for "gltex" input of all four formats.
  for (ImageFormat f : {GRAY8, RGB24, RGBA32, YUV420})
    EXPECT_NE(dynamic_cast<GLYUV420_Convert*>(ImageConverterFactory::lookup("gltex", f, YUV420).get()), nullptr) << f;

  GLYUV420_Convert converter;
  // YUV420 comes back as it is.
  const Image yuv = converter.convert(patternImage(RGB24, 8, 6));
  ASSERT_EQ(yuv.format(), YUV420);
  // A second converter returns a YUV420 input equal to itself.
  EXPECT_EQ(GLYUV420_Convert().convert(yuv), yuv);

  // GRAY8: the grey texture becomes the Y plane; no chroma textures.
  GLTextureImageRef grey = GLTextureImage::create();
  grey->upload(*patternImage(GRAY8, 10, 4).local());
  const Image fromGrey = converter.convert(grey->toImage());
  ASSERT_EQ(fromGrey.format(), YUV420);
  // A reference dynamic_cast throws std::bad_cast if the storage is of another type, failing the
  // test.
  const auto& storage = dynamic_cast<const GLTextureImage_ImageStorage&>(*fromGrey.storage());
  // The grey texture itself becomes plane 0, with no copy.
  EXPECT_EQ(storage.plane(0), grey);
  EXPECT_FALSE(storage.plane(1));
  EXPECT_FALSE(storage.plane(2));

  // Any other format: an empty image.
  const Image odd(std::make_shared<GLTextureImage_ImageStorage>(ImageFormat(9), 4, 4, ImageRegions{},
                                                                GLTextureImage::create(GRAY8, 4, 4)));
  EXPECT_TRUE(converter.convert(odd).empty());

  // Synchronous: job 0, completed before submit returns.
  bool called = false;
  // submit returns job 0 and has already called the completion, so `called` is true right after it
  // returns.
  EXPECT_EQ(converter.submit(grey->toImage(),
                             [&](int job, const Image& out) {
                               EXPECT_EQ(job, 0);
                               EXPECT_EQ(out.format(), YUV420);
                               called = true;
                             }),
            0);
  EXPECT_TRUE(called);
}

}  // namespace
