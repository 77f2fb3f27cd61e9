#pragma once
// Drawing on a simulated scene. The picture is either grey (one luminance
// byte per pixel) or a Bayer mosaic with a blue sample at (0, 0) and red at
// (1, 1), the pattern the colour sensors deliver; colours are given as RGB
// and reduced to the sample each pixel holds.

#include <cstdint>
#include <string>

struct SimRgb {
  int r = 0, g = 0, b = 0;
};

SimRgb simMix(SimRgb a, SimRgb b, double t);

class SimCanvas {
 public:
  SimCanvas(std::uint8_t* pixels, int width, int height, bool mosaic)
      : pixels_(pixels), width_(width), height_(height), mosaic_(mosaic) {}

  int width() const { return width_; }
  int height() const { return height_; }
  void put(int x, int y, SimRgb c);
  void fillRect(int x, int y, int w, int h, SimRgb c);
  void fillCircle(int cx, int cy, int radius, SimRgb c);
  // 5 x 7 capitals, digits and a little punctuation; `scale` pixels a dot.
  void text(int x, int y, int scale, const std::string& s, SimRgb c);
  static int textWidth(const std::string& s, int scale) { return int(s.size()) * 6 * scale; }

 private:
  std::uint8_t* pixels_;
  int width_, height_;
  bool mosaic_;
};
