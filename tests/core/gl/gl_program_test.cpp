/*
 * Tests GLProgram and the shader registry on a live context: uniforms set before linking or while
 * bound, one warning for a missing uniform, logged compile and link failures, source files
 * overriding embedded text, the catalogue compiling and linking, and median shaders matching a CPU
 * median. Programs attach shaders by name and link at the first draw; a GLRenderPass renders into
 * a small target that readBack returns as local pixels.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>

#include "core/gl/gl_program.h"
#include "core/gl/gl_render_pass.h"
#include "core/gl/gl_shader_registry.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/support/log_capture.h"

namespace {

// Paints every pixel with one uniform colour, so the pixel read back shows what the uniform held
// at draw time.
const char kUniformColor[] = "uniform vec4 color;\nvoid main() { gl_FragColor = color; }\n";

class GLProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }

  // Runs `program` over a 4 x 2 RGBA target and returns pixel (0, 0).
  static std::array<int, 4> draw(GLProgram& program) {
    GLTextureImageRef input = GLTextureImage::create(RGBA32, 4, 2);
    GLRenderPass pass;
    pass.setTarget(GLTextureImage::create(RGBA32, 4, 2));
    // One entry over the whole 4 x 2 area, so the program covers the target; the shaders drawn
    // here do not sample the input.
    pass.addEntry({GLPassInput{input, {0, 0, 4, 2}}});
    pass.run(&program);
    Image out = readBack(pass.target());
    const std::uint8_t* p = out.plane(0);
    return {p[0], p[1], p[2], p[3]};
  }
};

TEST_F(GLProgramTest, UniformSetBeforeTheFirstBindIsAppliedThere) {
  registerGLShaderSource(GLShaderKind::Fragment, "test_uniform_color.frag", kUniformColor, "");
  GLProgram program;
  ASSERT_TRUE(program.attach("test_uniform_color.frag"));
  // Set before linking: the value is kept and applied when draw first binds the program, which is
  // also when it links, as linked() shows on either side.
  program.setUniformFloat("color", 1.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_FALSE(program.linked());
  EXPECT_EQ(draw(program), (std::array<int, 4>{255, 0, 255, 255}));
  EXPECT_TRUE(program.linked());

  // A copy shares the program and its uniforms.
  GLProgram copy = program;
  copy.setUniformFloat("color", 0.0f, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(draw(program), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(GLProgramTest, MissingUniformIsReportedOnceAndNeverApplied) {
  registerGLShaderSource(GLShaderKind::Fragment, "test_uniform_color2.frag", kUniformColor, "");
  GLProgram program;
  program.attach("test_uniform_color2.frag");
  program.setUniformFloat("color", 0.0f, 0.0f, 1.0f, 1.0f);
  LogCapture log;
  // The unknown name is warned about once, when draw binds the program; the second set logs
  // nothing and the colour stays blue.
  program.setUniformFloat("colr", 1.0f, 1.0f, 1.0f, 1.0f);
  draw(program);
  program.setUniformFloat("colr", 0.5f, 0.5f, 0.5f, 1.0f);  // while bound: applied at once
  EXPECT_EQ(draw(program), (std::array<int, 4>{0, 0, 255, 255}));
  const std::string text = log.text();
  EXPECT_EQ(text, "GLSL variable colr not found\n");
}

TEST_F(GLProgramTest, CompileAndLinkFailuresAreReportedAndDoNotStopTheProgram) {
  registerGLShaderSource(GLShaderKind::Fragment, "test_broken.frag", "void main() { gl_FragColor = nope; }\n", "");
  registerGLShaderSource(GLShaderKind::Fragment, "test_no_main.frag", "uniform float x;\n", "");
  LogCapture log;
  GLProgram program;
  // attach still returns true when compiling fails; the failure line and the driver's info log go
  // to the log.
  EXPECT_TRUE(program.attach("test_broken.frag"));
  EXPECT_NE(log.text().find("Shader compile failure: test_broken.frag:\n"), std::string::npos) << log.text();
  EXPECT_GT(log.text().size(), std::string("Shader compile failure: test_broken.frag:\n").size()) << "the info log";

  GLProgram unlinkable;
  unlinkable.attach("test_no_main.frag");
  log.clear();
  unlinkable.link();
  unlinkable.link();
  EXPECT_EQ(log.text().rfind("Shader link failure:\n", 0), 0u) << log.text();
  EXPECT_EQ(log.text().find("Shader link failure:", 1), std::string::npos) << "reported once";
  draw(unlinkable);  // drawing goes on with whatever the driver does
}

TEST_F(GLProgramTest, UnknownShaderNameYieldsNoShader) {
  EXPECT_EQ(glShaderByName("no_such.frag"), nullptr);
  GLProgram program;
  EXPECT_FALSE(program.attach("no_such.frag"));
}

TEST_F(GLProgramTest, ReadableFileAtTheSourcePathReplacesTheEmbeddedText) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("override.frag").toStdString();
  {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // shader reads it.
    std::ofstream(path) << "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
  }
  registerGLShaderSource(GLShaderKind::Fragment, "test_override.frag",
                         "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n", path);
  // Its source path names a file that does not exist, so the embedded red text is used.
  registerGLShaderSource(GLShaderKind::Fragment, "test_embedded.frag",
                         "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n",
                         dir.filePath("missing.frag").toStdString());
  GLProgram overridden;
  overridden.attach("test_override.frag");
  EXPECT_EQ(draw(overridden), (std::array<int, 4>{0, 255, 0, 255}));
  GLProgram embedded;
  embedded.attach("test_embedded.frag");
  EXPECT_EQ(draw(embedded), (std::array<int, 4>{255, 0, 0, 255}));
}

// Every shader of the catalogue compiles, and links with its partner (or the
// fixed vertex stage), from the files of this tree.
TEST_F(GLProgramTest, CatalogueCompilesAndLinks) {
  // The shader names that must be registered, each with a readable file at its source path.
  const std::set<std::string> catalogue = {
      "bayer.frag", "bayer.vert", "blend_combine.frag", "blend_denorm.frag", "blend_expand.frag",
      "blend_reduce.frag", "copy.frag", "copy_norm.frag", "distance_image.frag", "fade_blend.frag",
      "fade_blend.vert", "gaussian5x5_x.frag", "gaussian5x5_y.frag", "median3x3.frag", "median5x5.frag",
      "merge_image.frag", "radial2.frag", "swizzle_copy.frag", "test.frag", "yuv420_u.frag", "yuv420_v.frag",
      "yuv420_y.frag"};
  const std::vector<std::string> names = glShaderNames();
  for (const std::string& name : catalogue) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    const std::string path = glShaderSourcePath(name);
    EXPECT_TRUE(std::ifstream(path).good()) << path;
  }
  LogCapture log;
  for (const std::string& name : catalogue) {
    GLShaderPtr shader = glShaderByName(name);
    ASSERT_TRUE(shader) << name;
    EXPECT_TRUE(shader->compiled()) << name;
    // Vertex shaders are only checked for compiling; each links with the fragment shader it
    // belongs to.
    if (shader->kind() == GLShaderKind::Vertex) continue;
    GLProgram program;
    program.attach(name);
    // These two fragment shaders need their own vertex stage; the rest link with the fixed one.
    if (name == "bayer.frag") program.attach("bayer.vert");
    if (name == "fade_blend.frag") program.attach("fade_blend.vert");
    program.link();
  }
  EXPECT_EQ(log.text(), "");
}

// CPU median of the mirrored neighbourhood, per channel.
std::vector<std::uint8_t> cpuMedian(const Image& in, int radius) {
  // Reference over RGBA32: per pixel and colour channel it gathers the (2r+1)^2 neighbourhood and
  // takes the middle; alpha bytes stay zero and are never compared.
  Image src = in;
  const int w = src.width(), h = src.height();
  // Reflects across the edge, repeating the edge pixel: with n = 13, index -1 maps to 0, -2 to 1,
  // 13 to 12 and 14 to 11.
  auto mirror = [](int i, int n) { return i < 0 ? -i - 1 : i >= n ? 2 * n - i - 1 : i; };
  std::vector<std::uint8_t> out(std::size_t(w * h * 4));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        std::vector<std::uint8_t> v;
        for (int dy = -radius; dy <= radius; ++dy)
          for (int dx = -radius; dx <= radius; ++dx)
            v.push_back(src.plane(0)[mirror(y + dy, h) * src.stride(0) + mirror(x + dx, w) * 4 + c]);
        // 9 or 25 values, an odd count, so the element at size/2 (4 or 12) after nth_element is
        // the exact median.
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        out[std::size_t((y * w + x) * 4 + c)] = v[v.size() / 2];
      }
  return out;
}

TEST_F(GLProgramTest, MedianShadersAgreeWithASortedMedian) {
  const int w = 13, h = 11;
  Image noise = Image::create(RGBA32, w, h);
  // Seed 7 makes the noise, and so any failure, repeat from run to run.
  std::mt19937 random(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) noise.plane(0)[y * noise.stride(0) + x] = std::uint8_t(random());
  GLTextureImageRef input = GLTextureImage::create();
  input->upload(*noise.local());

  for (int radius : {1, 2}) {
    GLProgram program;
    if (radius == 1) {
      program.attach("median3x3.frag");
      // The shaders take differently named uniforms: median3x3 its sampler T and the texel size
      // 1/w, 1/h; median5x5 only its sampler src.
      program.setUniformInt("T", 0);
      program.setUniformFloat("Tinvsize", 1.0f / w, 1.0f / h);
    } else {
      program.attach("median5x5.frag");
      program.setUniformInt("src", 0);
    }
    GLRenderPass pass;
    pass.setTarget(GLTextureImage::create(RGBA32, w, h));
    pass.setSource(input);
    pass.run(&program);
    Image out = readBack(pass.target());
    const std::vector<std::uint8_t> expected = cpuMedian(noise, radius);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out.plane(0)[y * out.stride(0) + x * 4 + c], expected[std::size_t((y * w + x) * 4 + c)])
              << "radius " << radius << " at " << x << "," << y << " channel " << c;
  }
}

}  // namespace
