#include "qt/screens/pixel_probe.h"

#include <algorithm>

#include "core/color/color_camera.h"

namespace {

// The colour stage's filters reach two samples around a pixel; four (kept
// even, so the Bayer phase stays) leave the pixel's colour as in the whole
// picture, whose own edges the neighbourhood keeps where it meets them.
constexpr int kReach = 4;

}  // namespace

ProbeReading probeMosaic(const ImageFrame& shown, int x, int y, const StitchLayout& layout,
                         const ColorParams& params, CPUColorProc& colour) {
  ProbeReading reading;
  reading.mosaicX = x;
  reading.mosaicY = y;
  reading.sensor = sensorPixelAt(layout, x, y);
  Image image = shown.image;
  reading.raw = image.plane(0)[std::ptrdiff_t(y) * image.stride(0) + x * image.bytesPerPixel()];
  if (!frameNeedsDemosaic(shown) || params.raw) return reading;

  const int x0 = std::max(0, x - kReach) & ~1;
  const int y0 = std::max(0, y - kReach) & ~1;
  const int x1 = std::min(image.width(), x + kReach + 1);
  const int y1 = std::min(image.height(), y + kReach + 1);
  Image rgb = colour.process(image.view(x0, y0, x1 - x0, y1 - y0), params);
  const std::uint8_t* p = rgb.plane(0) + std::ptrdiff_t(y - y0) * rgb.stride(0) + (x - x0) * 3;
  reading.hasColour = true;
  reading.r = p[0];
  reading.g = p[1];
  reading.b = p[2];
  return reading;
}

QString probeText(const ProbeReading& reading) {
  QString text = reading.sensor.sensor < 0
                     ? QStringLiteral("(%1, %2)").arg(reading.mosaicX).arg(reading.mosaicY)
                     : QStringLiteral("S%1 (%2, %3)")
                           .arg(reading.sensor.sensor + 1)
                           .arg(reading.sensor.x)
                           .arg(reading.sensor.y);
  text += QStringLiteral(" raw %1").arg(reading.raw);
  if (reading.hasColour) text += QStringLiteral(" RGB %1 %2 %3").arg(reading.r).arg(reading.g).arg(reading.b);
  return text;
}
