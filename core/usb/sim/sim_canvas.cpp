/*
 * Draws into a caller-owned pixel buffer through SimCanvas. Every shape goes through put, which
 * clips to the canvas and turns an RGB colour into the one byte that pixel stores: grey luminance,
 * or the mosaic sample for its position.
 */
#include "core/usb/sim/sim_canvas.h"

#include <algorithm>

#include "core/usb/sim/sim_font.h"

SimRgb simMix(SimRgb a, SimRgb b, double t) {
  // Rounds half up: mixing 0 and 255 at t = 0.5 gives 128.
  auto mix = [t](int u, int v) { return int(u + (v - u) * t + 0.5); };
  return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)};
}

void SimCanvas::put(int x, int y, SimRgb c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  int v;
  // The weights sum to 256, so the shift divides by 256 and white stays 255.
  if (!mosaic_) v = (77 * c.r + 150 * c.g + 29 * c.b) >> 8;
  else if ((x & 1) && (y & 1)) v = SimColourResponse::sample(c.r, SimColourResponse::kRed);
  else if (!(x & 1) && !(y & 1)) v = SimColourResponse::sample(c.b, SimColourResponse::kBlue);
  else v = SimColourResponse::sample(c.g, SimColourResponse::kGreen);
  // Mosaic samples add the black offset and can pass 255, hence the clamp.
  pixels_[std::size_t(y) * width_ + x] = std::uint8_t(std::clamp(v, 0, 255));
}

void SimCanvas::fillRect(int x, int y, int w, int h, SimRgb c) {
  for (int yy = std::max(0, y); yy < std::min(height_, y + h); ++yy)
    for (int xx = std::max(0, x); xx < std::min(width_, x + w); ++xx) put(xx, yy, c);
}

void SimCanvas::fillCircle(int cx, int cy, int radius, SimRgb c) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= radius * radius) put(cx + dx, cy + dy, c);
}

void SimCanvas::text(int x, int y, int scale, const std::string& s, SimRgb c) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::uint8_t* glyph = simGlyph(s[i]);
    // Each character takes 6 × scale pixels: 5 dot columns and a gap. Bit 0x10 of a glyph row is
    // the leftmost column.
    int gx = x + int(i) * 6 * scale;
    for (int row = 0; row < 7; ++row)
      for (int col = 0; col < 5; ++col)
        if (glyph[row] & (0x10 >> col)) fillRect(gx + col * scale, y + row * scale, scale, scale, c);
  }
}
