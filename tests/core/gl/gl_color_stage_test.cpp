/*
 * Tests the colour stage futures: a device-name rule deciding which frames are colour, a stage
 * that turns colour frames into RGB textures and recomputes on any settings change, and texture
 * futures that upload frames and turn grey into RGB. Inputs are value futures the tests set;
 * outputs are read with value(), and the GL tests need the context made in SetUp.
 */
#include <gtest/gtest.h>

#include "core/async/function_future.h"
#include "core/async/value_future.h"
#include "core/gl/color_stage.h"
#include "core/gl/gl_texture_storage.h"
#include "core/gl/texture_futures.h"
#include "tests/core/gl/gl_test_context.h"

namespace {

TEST(ColorCameraRule, WhetherColourFollowsTheDeviceName) {
  // An empty name counts as not colour; each later set() changes the derived value without the
  // future being built again.
  auto name = makeValueFuture<std::string>("");
  Future_<bool> colour = isColorDeviceFuture(name);
  EXPECT_FALSE(colour.value());
  name.set("vexa5u3mt9v022:SIM0007");
  EXPECT_TRUE(colour.value());
  name.set("vexa5u3mt9v022:SIM0008");
  EXPECT_FALSE(colour.value());
}

class GLStageTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }

  ValueFuture_<ImageFrame> frames = makeValueFuture<ImageFrame>();
  ValueFuture_<bool> raw = makeValueFuture(false);
  // Settings are in thousandths, 1000 meaning a factor of 1: brightness 1500 below turns a level
  // of 100 into 150.
  ValueFuture_<int> black = makeValueFuture(0), brightness = makeValueFuture(1000), gamma = makeValueFuture(1000),
                    red = makeValueFuture(1000), green = makeValueFuture(1000), blue = makeValueFuture(1000);
  ColorSettingsFutures settings() { return {raw, black, brightness, gamma, red, green, blue}; }

  // An 8 x 6 GRAY8 frame of one level with one region covering it; the fixed index and timestamp
  // let tests check that metadata passes through the stage.
  static ImageFrame flatFrame(const std::string& source, int level) {
    ImageFrame f;
    f.source = source;
    f.index = 17;
    f.timestamp = 123456789;
    f.image = Image::create(GRAY8, 8, 6, ImageRegions{{0, 0, 8, 6}});
    for (int y = 0; y < 6; ++y) std::fill_n(f.image.plane(0) + y * f.image.stride(0), 8, std::uint8_t(level));
    return f;
  }
};

TEST_F(GLStageTest, ColourFramesAreDemosaicedOthersPassUnchanged) {
  Future_<ImageFrame> stage = colorStageFuture(frames, settings());
  int updates = 0;
  // Counts the stage's changes, to show that one settings change causes exactly one recomputation.
  Future_<void> watch = functionFuture({stage}, [&]() { ++updates; }, false);
  EXPECT_TRUE(stage.value().image.empty()) << "no frame yet";

  const ImageFrame colour = flatFrame("vexa5u3mt9v022:SIM0001", 100);
  frames.set(colour);
  ImageFrame out = stage.value();
  EXPECT_EQ(out.source, colour.source);
  EXPECT_EQ(out.index, 17);
  EXPECT_EQ(out.timestamp, 123456789);
  EXPECT_EQ(out.image.storage()->kind(), "gltex");
  EXPECT_EQ(out.image.format(), RGB24);
  EXPECT_EQ(out.image.regions(), colour.image.regions());
  Image pixels = out.image;
  EXPECT_EQ(pixels.plane(0)[0], 100);

  // A settings change recomputes from the current frame: brightness 1.5.
  const int before = updates;
  brightness.set(1500);
  EXPECT_EQ(updates, before + 1);
  pixels = stage.value().image;
  EXPECT_EQ(pixels.plane(0)[0], 150);

  // Raw output hands the input image through; clearing raw again restores processing for the mono
  // check that follows.
  raw.set(true);
  EXPECT_EQ(stage.value().image, colour.image) << "raw output bypasses the stage";
  raw.set(false);

  const ImageFrame mono = flatFrame("vexa5u3mt9v022:SIM0002", 100);
  frames.set(mono);
  EXPECT_EQ(stage.value().image, mono.image);
}

TEST_F(GLStageTest, TextureFuturesUploadAndTurnGreyIntoRgb) {
  Future_<GLTextureImageRef> texture = frameTextureFuture(frames);
  Future_<GLTextureImageRef> rgb = rgbTextureFuture(texture);
  EXPECT_FALSE(texture.value()) << "no frame, no texture";

  frames.set(flatFrame("vexa5u3mt9v022:SIM0002", 60));
  const GLTextureImageRef grey = texture.value();
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->format(), GRAY8);
  ASSERT_TRUE(rgb.value());
  EXPECT_EQ(rgb.value()->format(), RGB24);
  EXPECT_EQ(rgb.value()->regions(), grey->regions());
  Image pixels = readBack(rgb.value());
  EXPECT_EQ(std::vector<int>(pixels.plane(0), pixels.plane(0) + 3), (std::vector<int>{60, 60, 60}));

  // The next frame of the same shape goes into the same texture.
  frames.set(flatFrame("vexa5u3mt9v022:SIM0002", 61));
  // Same 8 x 6 shape: the upload reuses the texture, so the ref and its single definition stay,
  // while rgb follows the new level.
  EXPECT_EQ(texture.value(), grey);
  EXPECT_EQ(grey->definitions(), 1u);
  pixels = readBack(rgb.value());
  EXPECT_EQ(pixels.plane(0)[0], 61);

  // RGB texture images are shared and pass through.
  GLTextureImageRef colour = GLTextureImage::create(RGB24, 4, 4);
  ImageFrame f;
  f.image = colour->toImage();
  frames.set(f);
  EXPECT_EQ(texture.value(), colour);
  EXPECT_EQ(rgb.value(), colour);
}

}  // namespace
