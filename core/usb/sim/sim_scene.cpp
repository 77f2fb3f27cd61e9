/*
 * Builds a fixed background once, from an image file or drawn procedurally, and compose() copies
 * it for each capture; only the procedural scene then gets a moving ball and a capture counter
 * drawn over the copy.
 */
#include "core/usb/sim/sim_scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/usb/sim/sim_canvas.h"
#include "core/usb/usb_log.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr SimRgb kSkyTop{72, 116, 190};
constexpr SimRgb kSkyHorizon{186, 204, 222};
constexpr SimRgb kMountain{92, 104, 128};
constexpr SimRgb kGroundNear{112, 128, 86};
constexpr SimRgb kGroundFar{70, 80, 58};
constexpr SimRgb kWhite{240, 240, 240};
constexpr SimRgb kDark{28, 28, 32};
constexpr SimRgb kBuildings[] = {{150, 110, 90}, {120, 130, 150}, {170, 160, 130}, {110, 90, 110}, {140, 150, 120}};
constexpr int kRulerHeight = 26;
constexpr int kBallRadius = 28;
constexpr int kBallStep = 6;  // pixels per capture, even to keep the mosaic phase

// Cheap repeatable hash for window lights and texture.
unsigned hash(unsigned x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  return x ^ (x >> 16);
}

}  // namespace

SimScene::SimScene(const SimGeometry& geometry, bool colour, const std::string& label, const std::string& imagePath)
    : width_(geometry.panoramaWidth()), height_(geometry.panoramaHeight()), mosaic_(colour),
      background_(std::size_t(width_) * height_) {
  // A failed load falls back to the procedural scene with a warning; only a loaded image clears
  // procedural_.
  if (!imagePath.empty() && loadImage(imagePath)) {
    procedural_ = false;
    return;
  }
  if (!imagePath.empty()) LUMARO_WARNING(lcSimcam) << "simcam: cannot read scene image " << imagePath;
  drawBackground(label);
}

void SimScene::drawBackground(const std::string& label) {
  SimCanvas c(background_.data(), width_, height_, mosaic_);
  // The horizon lies at 55% of the height: 275 rows down in a 500-row panorama.
  int horizon = height_ * 11 / 20;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      SimRgb p;
      if (y < horizon) {
        p = simMix(kSkyTop, kSkyHorizon, double(y) / horizon);
      } else {
        p = simMix(kGroundNear, kGroundFar, double(y - horizon) / (height_ - horizon));
        // Texture in 3 x 3 blocks: a block whose hash is divisible by 11 is darkened by 30%.
        if (hash(unsigned(x / 3) * 7919u + unsigned(y / 3)) % 11 == 0) p = simMix(p, kDark, 0.3);
      }
      c.put(x, y, p);
    }
  }
  for (int x = 0; x < width_; ++x) {
    // The ridge ranges from 85 rows above the horizon to 5 below it; where it falls at or below
    // the horizon no mountain is drawn.
    int ridge = horizon - 40 - int(30 * std::sin(x * 2 * kPi / 700) + 15 * std::sin(x * 2 * kPi / 230 + 1));
    for (int y = ridge; y < horizon; ++y) c.put(x, y, simMix(kMountain, kSkyHorizon, 0.4 * (y - ridge) / (horizon - ridge)));
  }
  c.fillCircle(width_ * 7 / 10, horizon / 3, 38, {250, 236, 160});
  // Buildings go left to right, 90 to 159 wide, 70 to 179 high, with gaps of 40 to 119, until x
  // reaches 60 columns before the edge; each stands 30 rows into the ground.
  for (int i = 0, x = 40; x < width_ - 60; ++i) {
    int w = 90 + int(hash(i) % 70), h = 70 + int(hash(i + 100) % 110);
    SimRgb body = kBuildings[i % 5];
    c.fillRect(x, horizon - h + 30, w, h, body);
    // Window rows every 24 pixels down to 18 rows below the horizon; a window is lit when its hash
    // is divisible by 3.
    for (int wy = horizon - h + 40; wy < horizon + 18; wy += 24)
      for (int wx = x + 8; wx + 10 < x + w; wx += 18)
        c.fillRect(wx, wy, 10, 14, hash(unsigned(wx * 31 + wy)) % 3 ? SimRgb{60, 60, 70} : SimRgb{235, 220, 140});
    char sign[16];
    // Signs read B01, B02 and so on; 16 bytes leave room for large numbers.
    std::snprintf(sign, sizeof sign, "B%02d", i + 1);
    c.fillRect(x + w / 2 - 22, horizon - h + 6, 44, 20, kDark);
    c.text(x + w / 2 - 17, horizon - h + 9, 2, sign, kWhite);
    x += w + 40 + int(hash(i + 200) % 80);
  }
  // A banner across the first seams and a second one further right.
  std::string banner = "ARDIX VEXA5 SIMULATED CAMERA " + label;
  c.text(420, 40, 4, banner, kWhite);
  c.text(width_ / 2 + 120, 24, 3, "PANORAMA TEST SCENE 0123456789", {250, 250, 200});
  // Column ruler: ticks every 10 columns, numbers every 100.
  int top = height_ - kRulerHeight;
  c.fillRect(0, top, width_, kRulerHeight, kDark);
  // Ticks at multiples of 50 are 12 rows tall, the others 6.
  for (int x = 0; x < width_; x += 10) c.fillRect(x, top, 2, x % 50 == 0 ? 12 : 6, kWhite);
  for (int x = 100; x < width_; x += 100) c.text(x + 4, top + 14, 1, std::to_string(x), kWhite);
}

void SimScene::compose(std::uint64_t capture, std::uint8_t* out) const {
  std::memcpy(out, background_.data(), background_.size());
  // A loaded image gets neither ball nor counter, so its captures are all alike.
  if (!procedural_) return;
  SimCanvas c(out, width_, height_, mosaic_);
  // The ball travels to and fro across the whole panorama.
  int span = (width_ - 2 * kBallRadius) / kBallStep;
  int phase = int(capture % std::uint64_t(2 * span));
  int steps = phase < span ? phase : 2 * span - phase;
  // Clearing bit 0 keeps the centre on even columns and rows, as the step does.
  int cx = (kBallRadius + steps * kBallStep) & ~1;
  int cy = (height_ * 3 / 4) & ~1;
  c.fillCircle(cx, cy, kBallRadius, {230, 80, 40});
  c.fillCircle(cx - 8, cy - 8, 8, {250, 200, 170});
  char counter[24];
  // Eight digits are the minimum width; larger numbers widen it, and 24 bytes hold any 64-bit
  // value.
  std::snprintf(counter, sizeof counter, "#%08llu", static_cast<unsigned long long>(capture));
  c.fillRect(30, 150, SimCanvas::textWidth(counter, 2) + 12, 26, kDark);
  c.text(36, 156, 2, counter, {120, 250, 120});
}
