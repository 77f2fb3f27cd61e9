#include <gtest/gtest.h>

#include "core/gl/gl_program.h"
#include "core/gl/gl_render_pass.h"
#include "tests/core/gl/gl_test_context.h"

namespace {

class GLRenderPassTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }

  static GLTextureImageRef textureOf(const Image& image) {
    GLTextureImageRef t = GLTextureImage::create();
    t->upload(*Image(image).local());
    return t;
  }
};

struct OrientationCase {
  const char* what;
  bool program;
  int grid;
};

class GLPassOrientationTest : public GLRenderPassTest, public ::testing::WithParamInterface<OrientationCase> {};

// A copy pass keeps the picture as it is: target row 0 is source row 0, not
// mirrored, whatever the grid, with a program or with the fixed pipeline.
TEST_P(GLPassOrientationTest, RowZeroStaysRowZero) {
  Image source = patternImage(RGBA32, 24, 10);
  GLRenderPass pass;
  pass.setTarget(GLTextureImage::create(RGBA32, 24, 10));
  pass.setSource(textureOf(source));
  pass.setGridSize(GetParam().grid, GetParam().grid + 1);
  GLProgram copy;
  copy.attach("copy.frag");
  copy.setUniformInt("sampler0", 0);
  pass.run(GetParam().program ? &copy : nullptr);
  EXPECT_TRUE(samePixels(readBack(pass.target()), source));
}

INSTANTIATE_TEST_SUITE_P(Passes, GLPassOrientationTest,
                         ::testing::Values(OrientationCase{"program", true, 2},
                                           OrientationCase{"fixed_pipeline", false, 2},
                                           OrientationCase{"program_fine_grid", true, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(GLRenderPassTest, EntriesWithDifferentTexturesDrawNothing) {
  Image before = patternImage(RGBA32, 8, 8, 0, 1);
  GLRenderPass pass;
  pass.setTarget(textureOf(before));
  GLTextureImageRef a = textureOf(patternImage(RGBA32, 8, 8, 0, 2));
  GLTextureImageRef b = textureOf(patternImage(RGBA32, 8, 8, 0, 3));
  pass.addEntry({GLPassInput{a, {0, 0, 4, 8}}});
  pass.addEntry({GLPassInput{b, {4, 0, 4, 8}}});
  pass.run();
  EXPECT_TRUE(samePixels(readBack(pass.target()), before));

  GLRenderPass empty;  // no entries: nothing drawn either
  empty.setTarget(pass.target());
  empty.run();
  EXPECT_TRUE(samePixels(readBack(pass.target()), before));
}

// Positions are target-relative with the origin at the top-left corner: an
// entry of half the target's size scaled by (1, 0.5) covers the top-left
// quarter, and the rest keeps its contents.
TEST_F(GLRenderPassTest, EntryPositionsFollowSourceSizeAndScale) {
  Image before = patternImage(RGBA32, 8, 8, 0, 4);
  Image source = patternImage(RGBA32, 8, 8, 0, 5);
  GLRenderPass pass;
  pass.setTarget(textureOf(before));
  pass.addEntry({GLPassInput{textureOf(source), {0, 0, 4, 8}}});
  pass.scaleEntry(0, 1.0f, 0.5f);
  pass.run();
  Image out = readBack(pass.target());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t* got = out.plane(0) + y * out.stride(0) + x * 4;
      // Inside the quarter: source column x, source row 2y (8 rows squeezed
      // into 4, nearest sampling); outside: unchanged.
      const bool inside = x < 4 && y < 4;
      const std::uint8_t* want = inside ? source.plane(0) + (2 * y + 1) * source.stride(0) + x * 4
                                        : before.plane(0) + y * before.stride(0) + x * 4;
      ASSERT_EQ(std::vector<int>(got, got + 4), std::vector<int>(want, want + 4)) << x << "," << y;
    }
}

}  // namespace
