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

// What a colour sensor records: the light each colour filter lets through,
// on top of the sensor's black offset. The host's default colour balance,
// brightness and black level undo exactly this, so the default display shows
// the scene's own colours.
struct SimColourResponse {
  static constexpr double kRed = 0.431, kGreen = 0.400, kBlue = 0.309;
  static constexpr int kBlack = 5;
  // Mean share of the light over one 2 x 2 cell of the mosaic.
  static constexpr double kMean = (kRed + 2 * kGreen + kBlue) / 4;
  static int sample(int value, double transmission) { return kBlack + int(value * transmission + 0.5); }
};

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
