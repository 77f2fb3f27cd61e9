// GL objects belong to the share group that made them. When every context
// of a group is gone (the last canvas closed) and a new one is made, the
// new group compiles its own shaders, and objects released from the old
// group never delete what the new group holds under the same names.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <thread>
#include <vector>

#include "core/gl/gl_color_proc.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_texture_storage.h"
#include "tests/core/gl/gl_test_context.h"

namespace {

class GLShareGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }
};

// The colour pass of a mosaic, read back as local pixels.
Image colourPass(const Image& mosaic) {
  GLColorProc proc;
  Image out = proc.process(mosaic, 1.2f, 1.0f, 1.5f, 0.02f, 1.0f, 1.5f, 1, 1);
  out.local();
  return out;
}

TEST_F(GLShareGroupTest, ColourPassWorksAgainAfterTheContextIsReplaced) {
  const Image mosaic = patternImage(GRAY8, 64, 48);
  const Image before = colourPass(mosaic);
  ASSERT_EQ(before.format(), RGB24);

  ASSERT_TRUE(replaceTestGLContext());
  // Take the first names of the new group, so that shader names kept from
  // the old group would stand for other objects here.
  std::vector<GLuint> others;
  {
    GLScope scope;
    for (int i = 0; i < 8; ++i) others.push_back(glCreateShader(GL_FRAGMENT_SHADER));
  }

  testing::internal::CaptureStderr();
  const Image after = colourPass(mosaic);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "");
  EXPECT_TRUE(samePixels(before, after)) << "the new context's colour pass gives the same picture";

  GLScope scope;
  for (GLuint s : others) glDeleteShader(s);
}

// A texture of the old group is released after its group went away, on the
// main thread or on a worker (which cannot delete at once). Either way the
// texture that the new group holds under the same name keeps its pixels.
TEST_F(GLShareGroupTest, ReleasingAnOldGroupsTextureLeavesTheNewGroupsAlone) {
  for (const bool onWorker : {false, true}) {
    SCOPED_TRACE(onWorker ? "released on a worker" : "released on the main thread");
    Image old = GLTextureImage::create(RGB24, 8, 8)->toImage();
    const int oldName = static_cast<GLTextureImage_ImageStorage*>(old.storage())->plane(0)->name();
    ASSERT_GT(oldName, 0);
    ASSERT_TRUE(replaceTestGLContext());

    // New textures until one has the old texture's name.
    Image pixels = patternImage(RGB24, 8, 8);
    std::vector<GLTextureImageRef> fresh;
    while (fresh.size() <= std::size_t(oldName) && (fresh.empty() || fresh.back()->name() != oldName)) {
      fresh.push_back(GLTextureImage::create());
      fresh.back()->upload(*pixels.local());
    }
    ASSERT_EQ(fresh.back()->name(), oldName);

    if (onWorker) {
      std::thread worker([image = std::move(old)]() mutable { image = Image(); });
      worker.join();
    } else {
      old = Image();
    }
    GLScope scope;  // runs the deletions that wait, if any
    ASSERT_TRUE(scope.ready());
    EXPECT_EQ(glIsTexture(GLuint(oldName)), GL_TRUE);
    EXPECT_TRUE(samePixels(readBack(fresh.back()), pixels));
  }
}

}  // namespace
