#pragma once
// The panorama the simulated camera looks at. By default a procedural scene
// (sky, mountains, lettered buildings, a sun, a column ruler along the
// bottom) with moving parts: a ball that travels across every seam and a
// capture counter. Or a still picture from an image file, scaled to the
// panorama. Pixels are grey, or a Bayer mosaic (blue at (0, 0), red at
// (1, 1)) for colour cameras. Immutable after construction: any thread may
// compose from it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/usb/sim/sim_geometry.h"

// One composed panorama: the ground truth the sensor views were cut from.
struct SimPanorama {
  int width = 0;
  int height = 0;
  bool mosaic = false;
  std::uint64_t capture = 0;
  std::vector<std::uint8_t> pixels;  // width * height, row by row
};

class SimScene {
 public:
  // An empty or unreadable `imagePath` gives the procedural scene (the
  // latter with a line on the error stream).
  SimScene(const SimGeometry& geometry, bool colour, const std::string& label, const std::string& imagePath);

  int width() const { return width_; }
  int height() const { return height_; }
  bool mosaic() const { return mosaic_; }
  bool moving() const { return procedural_; }
  // The panorama of capture `capture` into `out` (width * height bytes).
  void compose(std::uint64_t capture, std::uint8_t* out) const;

 private:
  void drawBackground(const std::string& label);
  bool loadImage(const std::string& path);

  int width_, height_;
  bool mosaic_;
  bool procedural_ = true;
  std::vector<std::uint8_t> background_;
};
