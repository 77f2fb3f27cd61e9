// The stitch of CPUBlendingFilter: sizes, crops and pixels against a plain
// canvas-and-crop stitch written straight from the algorithm's description,
// the fade weights at the edges of an overlap, colour rounding, clamping,
// skipped frames and the futures the filter follows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/pano/cpu_blending_filter.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

// Every camera region is kW by kH; five are stacked in one picture kW wide and 5 * kH tall.
constexpr int kW = 752;
constexpr int kH = 480;

// A byte for each position and channel; the (x * y) % 13 term is not linear in x and y, and k *
// 101 makes the channels of a pixel differ.
std::uint8_t pattern(int x, int y, int k) { return std::uint8_t(x * 3 + y * 7 + k * 101 + (x * y) % 13); }

// Fills every byte of plane 0 from the picture's own coordinates, not the region's, so region k's
// values depend on its absolute rows.
void fill(Image& img) {
  const int b = img.bytesPerPixel();
  std::uint8_t* const plane = img.plane(0);
  const std::ptrdiff_t stride = img.stride(0);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      for (int k = 0; k < b; ++k) plane[y * stride + x * b + k] = pattern(x, y, k);
}

// A capture as the camera delivers it: five pictures stacked in one tall image.
ImageFrame cameraFrame(ImageFormat format = GRAY8, int w = kW, int h = kH) {
  ImageRegions regions;
  for (int i = 0; i < 5; ++i) regions.push_back({0, i * h, w, h});
  ImageFrame f;
  f.source = "vexa5u3mt9v022:SIM0001";
  f.stream_uid = UID::create();
  // Fixed header values let the header test compare them field by field.
  f.timestamp = 123456789012345;
  f.index = 42;
  f.image = Image::create(format, w, 5 * h, regions);
  fill(f.image);
  return f;
}

// Reads channel k of pixel (x, y) through the stride, so row padding is skipped.
std::uint8_t at(Image& img, int x, int y, int k = 0) {
  return img.plane(0)[std::ptrdiff_t(y) * img.stride(0) + x * img.bytesPerPixel() + k];
}

// The stitch as described: everything placed on a W x H canvas, the seams
// faded on the canvas, then the crop. Overlaps are clamped to the narrower
// neighbour first, as the filter does.
std::vector<std::uint8_t> canvasStitch(Image& in, const BlendSettings& s, int& outW, int& outH) {
  const ImageRegions& R = in.regions();
  const int n = int(R.size()), b = in.bytesPerPixel();
  std::vector<int> o(n, 0), d(n, 0), dy(n, 0), p(n + 1, 0);
  for (int i = 0; i < n; ++i) {
    // Overlap and offset apply only with blending on, and only to the first four regions; the last
    // region gets neither.
    const bool cal = s.blending && i < 4;
    // An overlap is clamped to 0 up to the narrower of the two neighbours: -50 becomes 0, and 1000
    // between two 752-wide regions becomes 752.
    if (cal && i + 1 < n) o[i] = std::clamp(s.overlap[i], 0, std::min(R[i].width, R[i + 1].width));
    if (cal) d[i] = s.offset[i];
    // Clearing the low bit keeps mosaics in phase: an overlap of 101 becomes 100 and an offset of
    // 3 becomes 2.
    if (s.colour) { o[i] &= ~1; d[i] &= ~1; }
  }
  int W = 0, H = 0;
  // The canvas is as wide as all regions side by side and as tall as the tallest.
  for (auto& r : R) { W += r.width; H = std::max(H, r.height); }
  std::vector<std::uint8_t> canvas(std::size_t(W) * H * b, 0);
  auto px = [&](int x, int y, int k) -> std::uint8_t& { return canvas[(std::size_t(y) * W + x) * b + k]; };
  const std::uint8_t* const plane = in.plane(0);
  const std::ptrdiff_t stride = in.stride(0);
  auto src = [&](int x, int y, int k) { return plane[y * stride + x * b + k]; };

  int top = 0, bottom = H, left = W, right = 0;
  for (int i = 0; i < n; ++i) {
    // A positive offset moves a region down the canvas; a negative one drops its top rows. Either
    // way the offset is clamped to the region's height.
    dy[i] = std::clamp(d[i], -R[i].height, R[i].height);
    // With dy = 5 the region's row 0 lands on canvas row 5; with dy = -5 its row 5 lands on canvas
    // row 0. In both cases height - 5 rows are copied.
    const int skip = dy[i] < 0 ? -dy[i] : 0, start = dy[i] > 0 ? dy[i] : 0;
    for (int k = 0; k < R[i].height - std::abs(dy[i]); ++k)
      for (int c = 0; c < R[i].width; ++c)
        for (int q = 0; q < b; ++q) px(p[i] + c, start + k, q) = src(R[i].x + c, R[i].y + skip + k, q);
    // The crop keeps only rows that every region covers: top is the largest positive offset, and
    // bottom is the smallest of height + offset. An offset of 5 on region 0 gives rows 5 to 480,
    // so 475.
    top = std::max(top, dy[i]);
    bottom = std::min(bottom, R[i].height + dy[i]);
    // Left starts at W and right at 0, so the first region sets both; both are then kept inside
    // the canvas.
    right = std::min(W, std::max(right, p[i] + R[i].width));
    left = std::max(0, std::min(left, p[i]));
    // The next region starts where this one ends, less the overlap: overlaps of 100 give 0, 652,
    // 1304, 1956 and 2608, so the width is 2608 + 752 = 3360.
    p[i + 1] = p[i] + R[i].width - std::min(o[i], R[i].width);
  }
  for (int i = 0; i + 1 < n; ++i) {
    // Recomputed from the positions, so it equals the clamped overlap.
    const int O = p[i] + R[i].width - p[i + 1];
    if (O == 0) continue;
    // A 17-bit fixed-point weight step: an overlap of 100 gives 1310.
    const int step = 131072 / O;
    for (int r = 0; r < H; ++r) {
      const int ra = r - dy[i], rb = r - dy[i + 1];
      // Only rows where both regions have a source row are faded; any other overlap row keeps
      // whatever the copy loop last wrote there.
      if (ra < 0 || ra >= R[i].height || rb < 0 || rb >= R[i + 1].height) continue;
      for (int c = 0; c < O; ++c)
        for (int q = 0; q < b; ++q) {
          const unsigned A = src(R[i].x + R[i].width - O + c, R[i].y + ra, q);
          const unsigned B = src(R[i + 1].x + c, R[i + 1].y + rb, q);
          // Column c takes c * step of B and the rest of A, and each product is shifted on its
          // own. With c = 0 the pixel is A alone; with c = 50 and step 1310 the weights are 65500
          // and 65572.
          px(p[i + 1] + c, r, q) = std::uint8_t(((B * (c * step)) >> 17) + ((A * (131072 - c * step)) >> 17));
        }
    }
  }
  outW = right - left;
  outH = bottom - top;
  std::vector<std::uint8_t> out;
  // Cuts rows top to bottom and columns left to right out of the canvas, row after row without
  // padding.
  for (int r = top; r < bottom; ++r)
    out.insert(out.end(), &px(left, r, 0), &px(left, r, 0) + std::size_t(outW) * b);
  return out;
}

// Compares only the width * bytesPerPixel bytes of each row, so stride padding is ignored, and
// reports just the first three rows that differ.
void expectSamePixels(Image& out, const std::vector<std::uint8_t>& expected) {
  const std::size_t row = std::size_t(out.width()) * out.bytesPerPixel();
  int bad = 0;
  for (int y = 0; y < out.height(); ++y)
    if (!std::equal(out.plane(0) + std::ptrdiff_t(y) * out.stride(0), out.plane(0) + y * out.stride(0) + row,
                    expected.begin() + std::ptrdiff_t(y * row)))
      if (++bad <= 3) ADD_FAILURE() << "row " << y << " differs";
  EXPECT_EQ(bad, 0);
}

// Every overlap is 100; offsets and the other settings keep their defaults.
BlendSettings overlaps100() {
  BlendSettings s;
  s.overlap = {100, 100, 100, 100};
  return s;
}

// out pixel (x, y) equals the input picture's pixel (px, py).
struct Probe {
  int x, y, px, py;
};

struct StitchCase {
  const char* name;
  BlendSettings settings;
  ImageFormat format;
  int width, height;
  std::vector<Probe> probes;
};

std::vector<StitchCase> stitchCases() {
  std::vector<StitchCase> v;
  // Column 652 is the first overlap column, so it shows region 0 alone. Output x 800 is column 148
  // of region 1, which starts at x 652 and at input row 480.
  v.push_back({"overlaps of 100", overlaps100(), GRAY8, 3360, 480,
               {{10, 0, 10, 0}, {652, 3, 652, 3}, {800, 7, 148, 487}, {3359, 479, 751, 2399}}});
  BlendSettings off = overlaps100();
  off.offset = {7, 7, 7, 7};
  off.blending = false;
  // With blending off, overlaps and offsets are ignored: five full regions make 3760 columns, and
  // x 752 is region 1's column 0.
  v.push_back({"blending off", off, GRAY8, 3760, 480, {{751, 0, 751, 0}, {752, 0, 0, 480}, {3759, 479, 751, 2399}}});
  BlendSettings down = overlaps100();
  down.offset[0] = 5;
  // Output row 0 is canvas row 5, where region 0 begins with its row 0 and region 1 shows its row
  // 5.
  v.push_back({"region 0 five rows down", down, GRAY8, 3360, 475, {{10, 0, 10, 0}, {852, 0, 200, 485}}});
  BlendSettings up = overlaps100();
  up.offset[0] = -5;
  // Region 0's first five rows are dropped, so its row 5 comes first; the bottom crop loses five
  // rows instead.
  v.push_back({"region 0 five rows up", up, GRAY8, 3360, 475, {{10, 0, 10, 5}, {852, 0, 200, 480}}});
  BlendSettings clamped = overlaps100();
  clamped.overlap = {-50, 1000, 100, 100};
  // The overlaps become 0, 752, 100 and 100, so the regions start at 0, 752, 752, 1404 and 2056,
  // giving a width of 2808.
  v.push_back({"overlaps clamped to the region width", clamped, GRAY8, 2808, 480,
               {{751, 0, 751, 0}, {2807, 479, 751, 2399}}});
  BlendSettings rgb;
  rgb.overlap = {10, 11, 0, 5};
  rgb.offset = {2, -1, 0, 3};
  // 64 x 48 regions: the overlaps remove 26 columns, and offsets of 3 and -1 remove three rows at
  // the top and one at the bottom.
  v.push_back({"RGB24 with mixed seams", rgb, RGB24, 4 * 64 + 64 - 26, 48 - 3 - 1, {}});
  BlendSettings bayer = rgb;
  bayer.colour = true;
  // Colour rounding applies even to RGB24: 11 becomes 10 and 5 becomes 4 (24 columns), and -1
  // becomes -2, so two rows go at the top and two at the bottom.
  v.push_back({"colour rounding on RGB24", bayer, RGB24, 5 * 64 - 24, 48 - 2 - 2, {}});
  return v;
}

TEST(Stitch, CasesMatchTheCanvasStitch) {
  for (const StitchCase& c : stitchCases()) {
    SCOPED_TRACE(c.name);
    // GRAY8 cases use full-size regions; the RGB24 cases use 64 x 48.
    ImageFrame in = c.format == GRAY8 ? cameraFrame() : cameraFrame(c.format, 64, 48);
    CPUBlendingFilter filter(c.settings);
    ImageFrame out;
    ASSERT_TRUE(filter.process(in, out));
    EXPECT_EQ(out.image.format(), c.format);
    EXPECT_EQ(out.image.width(), c.width);
    EXPECT_EQ(out.image.height(), c.height);
    EXPECT_TRUE(out.image.regions().empty());
    for (const Probe& p : c.probes)
      EXPECT_EQ(at(out.image, p.x, p.y), at(in.image, p.px, p.py)) << "at " << p.x << "," << p.y;
    int w = 0, h = 0;
    const std::vector<std::uint8_t> expected = canvasStitch(in.image, c.settings, w, h);
    ASSERT_EQ(w, out.image.width());
    ASSERT_EQ(h, out.image.height());
    expectSamePixels(out.image, expected);
  }
}

TEST(Stitch, KeepsTheHeaderAndLeavesTheInputAlone) {
  ImageFrame in = cameraFrame();
  const ImageFrame before = in;
  // A deep copy of the pixels, so any write into the input's buffer would show.
  Image copy = in.image.clone();
  CPUBlendingFilter filter(overlaps100());
  ImageFrame out;
  ASSERT_TRUE(filter.process(in, out));
  EXPECT_EQ(out.tag, in.tag);
  EXPECT_EQ(out.source, in.source);
  EXPECT_EQ(out.stream_uid, in.stream_uid);
  EXPECT_EQ(out.timestamp, in.timestamp);
  EXPECT_EQ(out.index, in.index);
  EXPECT_NE(out.image, in.image);
  EXPECT_EQ(in, before);
  EXPECT_TRUE(std::equal(copy.plane(0), copy.plane(0) + copy.stride(0) * copy.height(), in.image.plane(0)));
}

TEST(Stitch, BlendingOffIsTheSideBySideMosaic) {
  ImageFrame in = cameraFrame();
  BlendSettings s = overlaps100();
  s.blending = false;
  CPUBlendingFilter filter(s);
  ImageFrame out;
  ASSERT_TRUE(filter.process(in, out));
  ASSERT_EQ(out.image.width(), 5 * kW);
  for (int y = 0; y < kH; y += 7)
    for (int x = 0; x < 5 * kW; ++x) ASSERT_EQ(at(out.image, x, y), at(in.image, x % kW, y + kH * (x / kW)));
}

// Flat pictures make the fade weights visible: sensor 1 at 10, sensor 2 at 250.
TEST(Stitch, OverlapFadesFromTheFirstPictureToTheSecond) {
  ImageFrame in = cameraFrame();
  for (int y = 0; y < 5 * kH; ++y)
    std::fill_n(in.image.plane(0) + std::ptrdiff_t(y) * in.image.stride(0), kW, y < kH ? 10 : 250);
  CPUBlendingFilter filter(overlaps100());
  ImageFrame out;
  ASSERT_TRUE(filter.process(in, out));
  for (int y : {0, 239, 479}) {
    EXPECT_EQ(at(out.image, 651, y), 10);
    EXPECT_EQ(at(out.image, 652, y), 10);   // first overlap column: picture A alone
    EXPECT_EQ(at(out.image, 702, y), 129);  // c = 50: (250 * 65500 >> 17) + (10 * 65572 >> 17)
    EXPECT_EQ(at(out.image, 751, y), 247);  // c = 99: (250 * 129690 >> 17) + (10 * 1382 >> 17)
    EXPECT_EQ(at(out.image, 752, y), 250);
  }
  // Across the overlap the fade never falls from one column to the next.
  for (int x = 653; x < 752; ++x) EXPECT_LE(at(out.image, x - 1, 100), at(out.image, x, 100));
}

TEST(Stitch, ColourRoundingKeepsTheBayerPhase) {
  BlendSettings colour = overlaps100();
  colour.colour = true;
  // The rounding turns an overlap of 101 into 100 and an offset of 3 into 2, which are exactly the
  // grey settings; both give rows 2 to 480, so 478.
  colour.overlap[0] = 101;
  colour.offset[0] = 3;
  BlendSettings grey = overlaps100();
  grey.overlap[0] = 100;
  grey.offset[0] = 2;
  ImageFrame in = cameraFrame();
  ImageFrame a, b;
  ASSERT_TRUE(CPUBlendingFilter(colour).process(in, a));
  ASSERT_TRUE(CPUBlendingFilter(grey).process(in, b));
  ASSERT_EQ(a.image.width(), 3360);
  ASSERT_EQ(a.image.height(), 478);
  ASSERT_EQ(b.image.width(), a.image.width());
  ASSERT_EQ(b.image.height(), a.image.height());
  for (int y = 0; y < a.image.height(); ++y)
    ASSERT_TRUE(std::equal(a.image.plane(0) + y * a.image.stride(0), a.image.plane(0) + y * a.image.stride(0) + 3360,
                           b.image.plane(0) + y * b.image.stride(0)))
        << "row " << y;
}

// Narrow pictures sit at the right edge of a buffer with no padding, the
// narrowest in its last rows: an overlap wider than a picture would read
// past the buffer (caught by the address-sanitizer build).
TEST(Stitch, RegionsOfUnequalWidthStayInsideEveryPicture) {
  constexpr int kPic = 100;
  std::vector<std::uint8_t> pixels(kPic * kPic);
  // The regions sit in a 100 x 100 buffer with no row padding; the 30-wide region takes the
  // buffer's last rows at its right edge.
  Image picture = Image::wrap(GRAY8, kPic, kPic, kPic, pixels.data(), false);
  fill(picture);
  picture.setRegions({{0, 0, 100, 20}, {60, 20, 40, 20}, {0, 40, 100, 20}, {70, 80, 30, 20}, {0, 60, 100, 20}});
  ImageFrame in;
  in.image = picture;
  BlendSettings s;
  s.overlap = {60, 60, 60, 60};
  s.offset = {2, 0, 0, 0};  // the crop keeps the last row of the buffer
  CPUBlendingFilter filter(s);
  ImageFrame out;
  ASSERT_TRUE(filter.process(in, out));
  // 100 + 40 + 100 + 30 + 100, less the overlaps clamped to 40, 40, 30, 30.
  EXPECT_EQ(out.image.width(), 230);
  // Region 0's offset of 2 gives rows 2 to 20, so 18.
  EXPECT_EQ(out.image.height(), 18);
  int w = 0, h = 0;
  expectSamePixels(out.image, canvasStitch(picture, s, w, h));
}

struct SkipCase {
  const char* name;
  ImageFrame frame;
  BlendSettings settings;
  const char* line;
};

TEST(Stitch, UnusableFramesAreSkippedWithOneLineASecond) {
  BlendSettings apart = overlaps100();
  // Region 0 covers rows 300 to 780 and region 1 rows -300 to 180, so no row is shared.
  apart.offset = {300, -300, 0, 0};
  BlendSettings whole = overlaps100();
  // An offset of 480 gives top 480 and bottom 480: an empty crop.
  whole.offset = {480, 0, 0, 0};
  ImageFrame outside = cameraFrame();
  // The second region starts one column in, so its last column lies past the picture's width.
  outside.image.setRegions({{0, 0, kW, kH}, {1, kH, kW, kH}});
  ImageFrame yuv = cameraFrame();
  yuv.image = Image::create(YUV420, 64, 64);
  ImageFrame empty;
  // The index matches the frame number that every expected line names.
  empty.index = 42;

  const std::vector<SkipCase> cases = {
      {"offsets 300 and -300", cameraFrame(), apart, "pano blend: frame 42 skipped: the offsets leave no common row\n"},
      {"offset of a whole height", cameraFrame(), whole,
       "pano blend: frame 42 skipped: the offsets leave no common row\n"},
      {"region outside the picture", outside, {}, "pano blend: frame 42 skipped: regions outside the picture\n"},
      {"three planes", yuv, {}, "pano blend: frame 42 skipped: no single-plane picture\n"},
      {"no picture", empty, {}, "pano blend: frame 42 skipped: no single-plane picture\n"},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    CPUBlendingFilter filter(c.settings);
    LogCapture log;
    ImageFrame out;
    // A skipped frame must leave `out` untouched, index included.
    out.index = -1;
    EXPECT_FALSE(filter.process(c.frame, out));
    EXPECT_FALSE(filter.process(c.frame, out));
    EXPECT_EQ(log.text(), c.line);  // once, not twice
    EXPECT_EQ(out.index, -1);
    EXPECT_TRUE(out.image.empty());
  }

  // The first refusal logs at once; later refusals stay silent until a second has passed.
  CPUBlendingFilter filter(apart);
  LogCapture log;
  ImageFrame frame = cameraFrame(), out;
  EXPECT_FALSE(filter.process(frame, out));
  const std::string first = log.text();
  ASSERT_FALSE(first.empty());
  // The next line comes once a second has passed.
  EXPECT_TRUE(tickUntil([&] { filter.process(frame, out); return log.text().size() == 2 * first.size(); }));
}

TEST(Stitch, FollowsItsInputFutures) {
  CPUBlendingFilter::Inputs inputs;
  std::array<ValueFuture_<int>, 4> overlap, offset;
  for (int i = 0; i < 4; ++i) {
    // Not-ready futures read as their defaults; each offset is ready at 0.
    overlap[i] = makeValueFuture<int>();  // not ready yet: 0
    offset[i] = makeValueFuture<int>(0);
    inputs.overlap[i] = overlap[i];
    inputs.offset[i] = offset[i];
  }
  ValueFuture_<bool> blending = makeValueFuture<bool>();  // not ready yet: on
  ValueFuture_<bool> colour = makeValueFuture(false);
  inputs.blending = blending;
  inputs.colour = colour;
  CPUBlendingFilter filter(inputs);
  // Until a future is set, the settings equal a default BlendSettings.
  EXPECT_EQ(filter.settings(), BlendSettings());

  // Setting the futures changes the settings the filter reads, with no new filter.
  for (auto& f : overlap) f.set(100);
  offset[0].set(3);
  BlendSettings expected = overlaps100();
  expected.offset[0] = 3;
  EXPECT_EQ(filter.settings(), expected);
  ImageFrame in = cameraFrame(), out;
  ASSERT_TRUE(filter.process(in, out));
  EXPECT_EQ(out.image.width(), 3360);
  // An offset of 3 on region 0 crops three rows.
  EXPECT_EQ(out.image.height(), 477);

  colour.set(true);
  ASSERT_TRUE(filter.process(in, out));
  // With colour on, the offset of 3 rounds to 2, so one row comes back.
  EXPECT_EQ(out.image.height(), 478);

  blending.set(false);
  ASSERT_TRUE(filter.process(in, out));
  // Blending off drops every overlap and offset.
  EXPECT_EQ(out.image.width(), 3760);
  EXPECT_EQ(out.image.height(), 480);
}

}  // namespace
