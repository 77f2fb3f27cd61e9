// The scene a simulated camera looks at: procedural and moving by default,
// or a still image file scaled to the panorama.
#include <fstream>

#include "tests/support/temp_home.h"
#include "tests/core/usb/usb_test_support.h"

namespace {

// A 64 x 16 binary PPM: left half pure red, right half pure blue.
std::string writeTwoColourImage() {
  std::string path = testHome() + "/scene.ppm";
  std::ofstream out(path, std::ios::binary);
  out << "P6\n64 16\n255\n";
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 64; ++x) out.put(char(x < 32 ? 255 : 0)).put(0).put(char(x < 32 ? 0 : 255));
  return path;
}

TEST(SimSceneTest, ImageFileBecomesAStillPanoramaInGreyOrMosaic) {
  std::string path = writeTwoColourImage();
  SimGeometry g;
  SimScene grey(g, false, "X", path), colour(g, true, "X", path);
  EXPECT_FALSE(grey.moving());
  std::vector<std::uint8_t> a(std::size_t(g.panoramaWidth()) * g.panoramaHeight()), b(a.size());
  grey.compose(0, a.data());
  grey.compose(500, b.data());
  EXPECT_EQ(a, b);
  int w = g.panoramaWidth();
  EXPECT_EQ(a[std::size_t(20) * w + 10], (77 * 255) >> 8) << "red as luminance";
  EXPECT_EQ(a[std::size_t(20) * w + w - 10], (29 * 255) >> 8) << "blue as luminance";
  colour.compose(0, a.data());
  // Full red through the red filter, nothing but the black offset through the blue one.
  EXPECT_EQ(a[std::size_t(21) * w + 11], 5 + 110) << "red sample of the red half";
  EXPECT_EQ(a[std::size_t(20) * w + 10], 5) << "blue sample of the red half";
  EXPECT_EQ(a[std::size_t(20) * w + w - 10], 5 + 79) << "blue sample of the blue half";
}

TEST(SimSceneTest, ProceduralSceneMovesAndAnUnreadableImageFallsBackToIt) {
  SimGeometry g;
  SimScene scene(g, false, "X", testHome() + "/missing.png");
  EXPECT_TRUE(scene.moving());
  std::vector<std::uint8_t> a(std::size_t(g.panoramaWidth()) * g.panoramaHeight()), b(a.size());
  scene.compose(0, a.data());
  scene.compose(40, b.data());
  EXPECT_NE(a, b);
  scene.compose(40, a.data());
  EXPECT_EQ(a, b) << "a capture's scene is repeatable";
}

TEST(SimSceneTest, EnvironmentNamesTheSceneOfNewCameras) {
  std::string path = writeTwoColourImage();
  ::setenv("ARDIX_SIMCAM_SCENE", path.c_str(), 1);
  auto cam = UsbAccess::instance().simulated().plug("SCENE02");
  ::unsetenv("ARDIX_SIMCAM_SCENE");
  ASSERT_NE(cam, nullptr);
  SimPanorama p = cam->panorama(0);
  EXPECT_EQ(p.pixels[10], (77 * 255) >> 8);
  UsbAccess::instance().simulated().removeAll();
}

}  // namespace
