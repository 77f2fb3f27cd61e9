/*
 * Tests GL texture images under a real GL context, which each fixture's SetUp requires before the
 * body runs. Pattern images are uploaded and read back to check that padded strides map to the
 * right unpack row length and never shear rows. Further tests check that an upload with the same
 * layout updates the texture in place, while any change of size, stride or format redefines it
 * under the same GL name. They also check that GLTextureUpload shares an image already in "gltex"
 * storage by reference, that the "local"/"gltex" storage converters round-trip every YUV420 plane,
 * and that a texture released on a worker thread is deleted by the next GLScope.
 */
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <thread>

#include "core/gl/gl_hooks.h"
#include "core/gl/gl_storage_converters.h"
#include "core/gl/gl_texture_storage.h"
#include "core/gl/gl_texture_upload.h"
#include "core/image/image_storage_converter.h"
#include "core/image/plane_memory.h"
#include "tests/core/gl/gl_test_context.h"

namespace {

class GLTextureTest : public ::testing::Test {
 protected:
  // An assertion that fails in SetUp stops the test before its body, so no GL call runs without a
  // context.
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }
};

struct UploadCase {
  const char* what;
  ImageFormat format;
  int width;
  int height;
  int stride;         // 0: the default (rows padded to 16 bytes)
  // This is in pixels: the stride divided by bytes per pixel, e.g. 2256 / 3 = 752 for RGB24. The
  // cases expect 0 where the stride is not a whole number of pixels (17 or 64 bytes for RGB24).
  int rowLength;      // the unpack row length the stride stands for
};

class GLUploadTest : public GLTextureTest, public ::testing::WithParamInterface<UploadCase> {};

// Padded rows must upload without shearing: each row read back equals the
// row sent, and the padding never shows.
TEST_P(GLUploadTest, ReadsBackWhatWasSent) {
  const UploadCase& c = GetParam();
  // With stride 0 the default padding applies, e.g. RGBA32 width 5 is 20 bytes padded to 32, so
  // the row length is 8.
  Image source = patternImage(c.format, c.width, c.height, c.stride);
  EXPECT_EQ(GLTextureImage::unpackRowLength(c.format, source.stride(0)), c.rowLength);

  GLTextureImageRef texture = GLTextureImage::create();
  texture->upload(*source.local());
  EXPECT_EQ(texture->stride(), source.stride(0));
  // After an upload the texture keeps the source's stride and one region covering the whole
  // picture.
  EXPECT_EQ(texture->regions(), (ImageRegions{{0, 0, c.width, c.height}}));
  EXPECT_TRUE(samePixels(readBack(texture), source));
}

INSTANTIATE_TEST_SUITE_P(
    Strides, GLUploadTest,
    ::testing::Values(UploadCase{"gray_750_padded", GRAY8, 750, 9, 752, 752},
                      UploadCase{"rgb_750_padded", RGB24, 750, 7, 2256, 752},
                      UploadCase{"rgba_5_default", RGBA32, 5, 4, 0, 8},
                      UploadCase{"gray_odd_tight", GRAY8, 7, 5, 7, 7},
                      UploadCase{"rgb_stride_not_whole_pixels", RGB24, 5, 3, 17, 0},
                      UploadCase{"rgb_wide_gap", RGB24, 3, 4, 64, 0}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(GLTextureTest, SameLayoutUpdatesInPlaceAndAnyChangeRedefines) {
  GLTextureImageRef texture = GLTextureImage::create();
  texture->upload(*patternImage(GRAY8, 32, 8).local());
  // The name is captured once so every later upload can be checked against it.
  const int name = texture->name();
  ASSERT_GE(name, 0);
  EXPECT_EQ(texture->definitions(), 1u);

  Image second = patternImage(GRAY8, 32, 8, 0, 5);
  texture->upload(*second.local());
  EXPECT_EQ(texture->name(), name);
  EXPECT_EQ(texture->definitions(), 1u) << "same size, stride and format: update in place";
  EXPECT_TRUE(samePixels(readBack(texture), second));

  struct Change {
    ImageFormat format;
    int width, height, stride;
  } changes[] = {{GRAY8, 40, 8, 0}, {GRAY8, 40, 9, 0}, {GRAY8, 40, 9, 64}, {RGB24, 40, 9, 0}};
  // This counts the expected definitions and is also passed to patternImage, so the content
  // changes with every upload.
  std::uint64_t defined = 1;
  for (const Change& c : changes) {
    Image next = patternImage(c.format, c.width, c.height, c.stride, int(defined));
    texture->upload(*next.local());
    EXPECT_EQ(texture->name(), name) << "the GL name is kept";
    EXPECT_EQ(texture->definitions(), ++defined);
    EXPECT_TRUE(samePixels(readBack(texture), next));
  }
}

TEST_F(GLTextureTest, UploadOfATextureImageSharesItWithoutCopying) {
  GLTextureImageRef shared = GLTextureImage::create();
  Image pixels = patternImage(RGB24, 16, 4);
  shared->upload(*pixels.local());
  // toImage wraps the texture as an image of kind "gltex" without moving pixels.
  Image textureImage = shared->toImage();
  EXPECT_EQ(textureImage.storage()->kind(), "gltex");
  const int before = shared->refCount();

  GLTextureUpload stage;
  // Given a "gltex" image, the stage returns that very texture and holds one more reference
  // instead of transferring pixels.
  EXPECT_EQ(stage.upload(textureImage), shared);
  EXPECT_EQ(shared->refCount(), before + 1);
  EXPECT_EQ(shared->definitions(), 1u) << "no pixel transfer";

  // A local frame after a shared one goes into the stage's own texture and
  // leaves the other stage's texture alone.
  Image local = patternImage(RGB24, 16, 4, 0, 9);
  EXPECT_NE(stage.upload(local), shared);
  // The shared texture still holds the first pixels after the stage's own upload.
  EXPECT_TRUE(samePixels(readBack(shared), pixels));
  EXPECT_TRUE(samePixels(readBack(stage.texture()), local));
}

TEST_F(GLTextureTest, StorageConvertersRoundTripEveryPlane) {
  ASSERT_TRUE(ImageStorageConverterFactory::lookup("gltex", "local"));
  ASSERT_TRUE(ImageStorageConverterFactory::lookup("local", "gltex"));

  // YUV420: three planes, U and V at half size.
  std::uint8_t* planes[3] = {allocatePlane(32 * 10), allocatePlane(16 * 5), allocatePlane(16 * 5)};
  const std::int32_t strides[3] = {32, 16, 16};
  for (int i = 0; i < 3; ++i) {
    const int w = i ? 10 : 20, h = i ? 5 : 10;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) planes[i][y * strides[i] + x] = std::uint8_t(i * 80 + y * 7 + x);
  }
  Image yuv(std::make_shared<LocalImageStorage>(true, YUV420, 20, 10, 3, planes, strides,
                                                ImageRegions{{0, 0, 10, 10}, {10, 0, 10, 10}}));
  // One texture per plane, with the chroma planes at half size.
  std::unique_ptr<GLTextureImage_ImageStorage> onGpu = uploadToTextures(*yuv.local());
  ASSERT_TRUE(onGpu);
  EXPECT_EQ(onGpu->plane(1)->width(), 10);
  EXPECT_EQ(onGpu->plane(2)->height(), 5);
  Image back{std::shared_ptr<ImageStorage>(std::move(onGpu))};
  EXPECT_EQ(back.regions(), yuv.regions());
  // local() downloads through the "gltex" to "local" converter.
  ASSERT_TRUE(back.local());
  for (int i = 0; i < 3; ++i) {
    const int w = i ? 10 : 20, h = i ? 5 : 10;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        ASSERT_EQ(back.plane(i)[y * back.stride(i) + x], planes[i][y * yuv.stride(i) + x]) << i << " " << x << "," << y;
  }
}

// A worker that drops the last handle of a texture image cannot make GL
// calls: the texture is deleted at the next scope of a GL thread instead.
TEST_F(GLTextureTest, TextureReleasedOnAWorkerIsDeletedByTheNextGLScope) {
  unsigned name = 0;
  Image image;
  {
    GLTextureImageRef texture = GLTextureImage::create(GRAY8, 8, 8);
    name = unsigned(texture->name());
    // Once the scope ends, this image holds the only reference to the texture.
    image = texture->toImage();
  }
  // The moved-in image is the last handle, and emptying it on the worker drops the texture on a
  // thread without GL.
  std::thread worker([image = std::move(image)]() mutable { image = Image(); });
  worker.join();
  GLScope scope;
  ASSERT_TRUE(scope.ready());
  // GL_FALSE means the name no longer refers to a texture, so the deferred deletion ran when the
  // scope opened.
  EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

}  // namespace
