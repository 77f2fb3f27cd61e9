/*
 * Decides whether a frame needs demosaicing: its source path must name the colour camera type with
 * an odd last digit, and its image must be a non-empty GRAY8 mosaic.
 */
#include "core/color/color_camera.h"

bool isColorCameraSource(const std::string& source) {
  const std::size_t colon = source.find(':');
  if (colon == std::string::npos) return false;
  // The whole text before the first colon must equal the type exactly; a longer or shorter prefix
  // fails.
  if (source.compare(0, colon, kColorCameraDeviceType) != 0) return false;
  if (colon + 1 >= source.size()) return false;
  const char last = source.back();
  const int digit = last >= '0' && last <= '9' ? last - '0' : 0;
  return digit % 2 == 1;
}

bool frameNeedsDemosaic(const ImageFrame& frame) { return imageNeedsDemosaic(frame.source, frame.image); }

bool imageNeedsDemosaic(const std::string& source, const Image& image) {
  return isColorCameraSource(source) && !image.empty() && image.format() == GRAY8;
}
