// The probe's colour of one pixel, worked out from its neighbourhood, is the
// colour the stage gives that pixel in the whole picture: at the corners and
// edges (where the picture's own edges mirror) and inside, on every site of
// the Bayer pattern.
#include <gtest/gtest.h>

#include <array>

#include "core/color/cpu_color_proc.h"
#include "qt/screens/pixel_probe.h"

namespace {

TEST(PixelProbe, ColourMatchesTheWholePicture) {
  constexpr int kW = 64, kH = 40;
  ImageFrame frame;
  frame.source = "vexa5u3mt9v022:SIM0001";
  frame.image = Image::create(GRAY8, kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      frame.image.plane(0)[y * frame.image.stride(0) + x] = std::uint8_t((x * 37 + y * 91 + x * y * 5) % 251);
  ColorParams params;
  CPUColorProc whole;
  Image expected = whole.process(frame.image, params);

  CPUColorProc probe;
  StitchLayout none;
  for (int y : {0, 1, 2, 3, 4, 5, 20, 21, kH - 3, kH - 2, kH - 1}) {
    for (int x : {0, 1, 2, 3, 4, 5, 30, 31, kW - 3, kW - 2, kW - 1}) {
      const ProbeReading r = probeMosaic(frame, x, y, none, params, probe);
      const std::uint8_t* want = expected.plane(0) + y * expected.stride(0) + x * 3;
      ASSERT_TRUE(r.hasColour);
      EXPECT_EQ(r.raw, frame.image.plane(0)[y * frame.image.stride(0) + x]);
      EXPECT_EQ((std::array<int, 3>{r.r, r.g, r.b}), (std::array<int, 3>{want[0], want[1], want[2]})) << x << "," << y;
    }
  }

  // Raw output, or a monochrome camera: the raw value alone.
  params.raw = true;
  EXPECT_FALSE(probeMosaic(frame, 5, 5, none, params, probe).hasColour);
  frame.source = "vexa5u3mt9v022:SIM0002";
  EXPECT_FALSE(probeMosaic(frame, 5, 5, none, ColorParams(), probe).hasColour);
}

}  // namespace
