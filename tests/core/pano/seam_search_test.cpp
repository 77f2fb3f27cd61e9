// Finding the seams of raw frames cut from known panoramas: the simulated
// camera's procedural scene and a real photograph, grey and as Bayer
// mosaics, under geometries other than the camera's own; pictures without
// the content to decide; frames that cannot be searched.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pano/seam_search.h"
#include "core/usb/sim/sim_geometry.h"
#include "core/usb/sim/sim_scene.h"

namespace {

// Each of the five views is kW by kH; rawFrame copies kW bytes per row, so every view that g
// places must reach at least kW columns and kH rows into the panorama.
constexpr int kW = 752;
constexpr int kH = 480;
constexpr char kPhoto[] = "/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg";

struct Panorama {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};

// Renders the simulated scene at capture time `capture` into a buffer of one byte per panorama
// pixel, sized from the scene's own width and height.
Panorama scene(const SimGeometry& g, bool colour, const std::string& photo, std::uint64_t capture = 0) {
  SimScene s(g, colour, "TEST", photo);
  Panorama p{s.width(), s.height(), std::vector<std::uint8_t>(std::size_t(s.width()) * s.height())};
  s.compose(capture, p.pixels.data());
  return p;
}

// The five views of `g` stacked as the camera delivers them.
Image rawFrame(const SimGeometry& g, const Panorama& p) {
  ImageRegions regions;
  // View k occupies rows k * kH to k * kH + kH - 1, so region k and view k of the geometry name
  // the same picture.
  for (int k = 0; k < 5; ++k) regions.push_back({0, k * kH, kW, kH});
  Image image = Image::create(GRAY8, kW, 5 * kH, regions);
  for (int k = 0; k < 5; ++k) {
    const SimRect v = g.view(k);
    // Each row starts at the view's top-left corner (v.x, v.y) in the row-major panorama, so a
    // view reaching past the panorama's edge would read outside `p.pixels`.
    for (int y = 0; y < kH; ++y)
      std::memcpy(image.plane(0) + std::ptrdiff_t(k * kH + y) * image.stride(0),
                  &p.pixels[std::size_t(v.y + y) * p.width + v.x], kW);
  }
  return image;
}

SimGeometry geometry(std::vector<int> overlap, std::vector<int> offset) {
  SimGeometry g;
  for (int s = 0; s < 4; ++s) {
    g.overlap[s] = overlap[s];
    g.offset[s] = offset[s];
  }
  return g;
}

// All frames go into one SeamSearch, so the findings combine every frame; a refused frame only
// fails the expectation, and the findings are returned anyway.
std::vector<SeamFinding> search(const std::vector<Image>& frames, bool colour) {
  SeamSearch seams(colour);
  for (const Image& f : frames) {
    std::string error;
    EXPECT_TRUE(seams.addFrame(f, error)) << error;
  }
  return seams.findings();
}

TEST(SeamSearch, FindsEverySeamOfKnownGeometries) {
  struct Case {
    const char* name;
    bool colour;
    const char* photo;
    SimGeometry g;
  };
  const std::vector<Case> cases = {
      {"procedural grey", false, "", geometry({96, 112, 88, 104}, {6, -8, 12, -4})},
      {"procedural grey, odd values", false, "", geometry({61, 147, 203, 33}, {-17, 3, 0, 21})},
      {"procedural mosaic", true, "", geometry({140, 74, 120, 90}, {-10, 14, 2, -6})},
      {"photograph grey", false, kPhoto, geometry({99, 77, 131, 115}, {5, -9, 13, 1})},
      {"photograph mosaic", true, kPhoto, geometry({100, 64, 128, 112}, {8, -12, 4, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<SeamFinding> found = search({rawFrame(c.g, scene(c.g, c.colour, c.photo))}, c.colour);
    // Five views give four seams; seam s joins view s to view s + 1.
    ASSERT_EQ(found.size(), 4u);
    for (int s = 0; s < 4; ++s) {
      SCOPED_TRACE("seam " + std::to_string(s));
      EXPECT_TRUE(found[s].found) << found[s].reason;
      EXPECT_EQ(found[s].overlap, c.g.overlap[s]);
      // The vertical shift of seam s is the difference between the sensor offsets of its two
      // views.
      EXPECT_EQ(found[s].shift, c.g.sensorOffset(s) - c.g.sensorOffset(s + 1));
      EXPECT_GT(found[s].score, 0.95);
      if (c.colour) {
        // Every overlap in the two mosaic cases is even, so a found overlap must be even as well.
        EXPECT_EQ(found[s].overlap % 2, 0) << "mosaics keep their phase";
      }
    }
  }
}

TEST(SeamSearch, AnOverlapNarrowerThanTheStripIsNotMistakenForAnother) {
  const SimGeometry g = geometry({96, 20, 88, 104}, {6, -8, 12, -4});
  const std::vector<SeamFinding> found = search({rawFrame(g, scene(g, false, ""))}, false);
  // Seam 1's overlap of 20 is narrower than the strip; the message shows what was wrongly found.
  EXPECT_FALSE(found[1].found) << "x " << found[1].overlap << " y " << found[1].shift;
  EXPECT_TRUE(found[0].found && found[2].found && found[3].found);
}

TEST(SeamSearch, AveragesFramesOfAMovingScene) {
  const SimGeometry g = geometry({96, 112, 88, 104}, {6, -8, 12, -4});
  std::vector<Image> frames;
  // Captures 0, 40, 80 and 120 show the scene at different moments; all four go into one search,
  // and each seam must still come out at its true overlap.
  for (std::uint64_t capture : {0, 40, 80, 120}) frames.push_back(rawFrame(g, scene(g, false, "", capture)));
  const std::vector<SeamFinding> found = search(frames, false);
  for (int s = 0; s < 4; ++s) {
    EXPECT_TRUE(found[s].found) << s;
    EXPECT_EQ(found[s].overlap, g.overlap[s]);
  }
}

TEST(SeamSearch, PicturesWithoutDecidingContentKeepTheirSeamsUndecided) {
  const SimGeometry g;
  Panorama flat{g.panoramaWidth(), g.panoramaHeight(), {}};
  // Every pixel is 128, so no seam has any texture to match.
  flat.pixels.assign(std::size_t(flat.width) * flat.height, 128);
  // Rows that differ but columns that do not: a clear sky fades this way.
  Panorama fade = flat;
  for (int y = 0; y < fade.height; ++y)
    std::memset(&fade.pixels[std::size_t(y) * fade.width], 40 + y * 2 / 5, std::size_t(fade.width));
  struct Case {
    const char* name;
    const Panorama& picture;
    const char* reason;
  };
  for (const Case& c : {Case{"flat", flat, "too little texture"}, Case{"fade", fade, "no clear match"}}) {
    SCOPED_TRACE(c.name);
    // Every one of the four seams must stay undecided and give the case's own reason.
    for (const SeamFinding& f : search({rawFrame(g, c.picture)}, false)) {
      EXPECT_FALSE(f.found);
      EXPECT_EQ(f.reason, c.reason);
    }
  }
}

TEST(SeamSearch, FramesThatCannotBeSearchedAreRefused) {
  const SimGeometry g;
  const Image good = rawFrame(g, scene(g, false, ""));
  // The right regions, but in a three-byte format.
  Image rgb = Image::create(RGB24, kW, 5 * kH, good.regions());
  // A single region leaves no seam to search.
  Image single = Image::create(GRAY8, kW, kH, {{0, 0, kW, kH}});
  // The second region is half as wide as the first.
  Image uneven = Image::create(GRAY8, kW, 2 * kH, {{0, 0, kW, kH}, {0, kH, kW / 2, kH}});
  // The second region starts at row kH / 2 and runs kH rows, past the picture's bottom.
  Image outside = Image::create(GRAY8, kW, kH, {{0, 0, kW, kH}, {0, kH / 2, kW, kH}});
  // Two regions only 20 pixels wide, side by side.
  Image small = Image::create(GRAY8, 40, 40, {{0, 0, 20, 40}, {20, 0, 20, 40}});
  // A refused frame must leave an error, no counted frame and no findings.
  for (const Image& bad : {Image(), rgb, single, uneven, outside, small}) {
    SeamSearch seams(false);
    std::string error;
    EXPECT_FALSE(seams.addFrame(bad, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(seams.frames(), 0);
    EXPECT_TRUE(seams.findings().empty());
  }
  // A frame of another shape after the first one counts for nothing.
  SeamSearch seams(false);
  std::string error;
  ASSERT_TRUE(seams.addFrame(good, error));
  // Four regions where the first frame had five.
  Image four = Image::create(GRAY8, kW, 4 * kH, {{0, 0, kW, kH}, {0, kH, kW, kH}, {0, 2 * kH, kW, kH}, {0, 3 * kH, kW, kH}});
  EXPECT_FALSE(seams.addFrame(four, error));
  // The refused frame is not counted, and the four seams found from the first frame are kept.
  EXPECT_EQ(seams.frames(), 1);
  EXPECT_EQ(seams.findings().size(), 4u);
}

}  // namespace
