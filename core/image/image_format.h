#pragma once
// Pixel format codes, the row-stride rule and sub-image rectangles.

#include <cstdint>
#include <vector>

// Signed 32-bit code; values read from files may be outside the named ones.
enum ImageFormat : std::int32_t {
  GRAY8 = 1,
  RGB24 = 2,   // R, G, B
  RGBA32 = 3,  // R, G, B, A
  YUV420 = 4,  // Y full size; U and V at half width and half height
};

// Bytes per pixel of plane 0: 3 for RGB24, 4 for RGBA32, 1 for any other code
// (YUV420's plane 0 is the one-byte Y plane).
inline int bytesPerPixel(ImageFormat format) {
  switch (format) {
    case RGB24: return 3;
    case RGBA32: return 4;
    default: return 1;
  }
}

// Planes the format has: 3 for YUV420, 1 otherwise.
inline int planeCount(ImageFormat format) { return format == YUV420 ? 3 : 1; }

// Rows start on 16-byte boundaries: width x bytes per pixel rounded up to 16.
// Throws std::invalid_argument for a negative width or a row beyond 2^31 - 1.
std::int32_t defaultStride(ImageFormat format, std::int32_t width);

// A rectangle in pixels of plane 0.
struct ImageRegion {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  bool operator==(const ImageRegion& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
  bool operator!=(const ImageRegion& o) const { return !(*this == o); }
};

// Ordered: the camera stream lists its sensors in panorama order.
using ImageRegions = std::vector<ImageRegion>;
