/*
 * Computes the default row stride, rejecting negative widths and rows too wide for 32 bits.
 */
#include "core/image/image_format.h"

#include <limits>
#include <stdexcept>
#include <string>

std::int32_t defaultStride(ImageFormat format, std::int32_t width) {
  if (width < 0) throw std::invalid_argument("image: negative width " + std::to_string(width));
  // Worked in 64 bits; RGB24 at width 100 gives (300 + 15) / 16 * 16 = 304.
  const std::int64_t stride = (std::int64_t(width) * bytesPerPixel(format) + 15) / 16 * 16;
  if (stride > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("image: row of " + std::to_string(width) + " pixels too wide");
  return static_cast<std::int32_t>(stride);
}
