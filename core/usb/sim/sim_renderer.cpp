/*
 * For each sensor, maps the rows of its panorama window through a brightness table into the
 * sensor's slot of the capture, in the chosen read-out direction, and then measures the sampled
 * mean of the result.
 */
#include "core/usb/sim/sim_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace camproto;

namespace {

// An odd step samples every colour of a mosaic alike.
constexpr int kMeanStep = 3;

void buildLut(double brightness, std::uint8_t (&lut)[256]) {
  // Saturates at 255: with brightness 1.5, 100 becomes 150 and 200 becomes 255.
  for (int v = 0; v < 256; ++v) lut[v] = std::uint8_t(std::min(255L, std::lround(v * brightness)));
}

// Every third row and column: 160 x 251 = 40160 samples for a 752 x 480 view.
double sampledMean(const std::uint8_t* view) {
  std::uint64_t sum = 0, n = 0;
  for (int y = 0; y < kSensorHeight; y += kMeanStep)
    for (int x = 0; x < kSensorWidth; x += kMeanStep, ++n) sum += view[std::size_t(y) * kSensorWidth + x];
  return double(sum) / double(n);
}

}  // namespace

void simRenderCapture(const std::uint8_t* panorama, int panoramaWidth, const SimGeometry& geometry,
                      const SimSensorState (&sensors)[kSensorCount], std::uint8_t* capture,
                      double (&means)[kSensorCount]) {
  for (int k = 0; k < kSensorCount; ++k) {
    const SimSensorState& s = sensors[k];
    SimRect view = geometry.view(k);
    std::uint8_t* out = capture + std::size_t(kSensorSlot[k]) * kSensorBytes;
    // A brightness of 1 (within rounding) lets the unmirrored path use a plain copy.
    bool identity = std::abs(s.brightness - 1.0) < 1e-9;
    std::uint8_t lut[256];
    buildLut(s.brightness, lut);
    for (int r = 0; r < kSensorHeight; ++r) {
      // Unflipped read-out starts at the far corner: the sensor is mounted
      // upside down.
      int sceneRow = view.y + (s.flipRows ? r : kSensorHeight - 1 - r);
      // view.y is at least 0 and view.y + 479 stays below panoramaHeight(), so every row read lies
      // inside the panorama.
      const std::uint8_t* src = panorama + std::size_t(sceneRow) * panoramaWidth + view.x;
      std::uint8_t* dst = out + std::size_t(r) * kSensorWidth;
      if (s.flipColumns && identity) {
        std::memcpy(dst, src, kSensorWidth);
      } else if (s.flipColumns) {
        for (int x = 0; x < kSensorWidth; ++x) dst[x] = lut[src[x]];
      } else {
        // Without flipColumns the row is mirrored, matching the upside-down mounting.
        for (int x = 0; x < kSensorWidth; ++x) dst[x] = lut[src[kSensorWidth - 1 - x]];
      }
    }
    means[k] = sampledMean(out);
  }
}
