#pragma once
// Which frames are Bayer mosaics. Colour variants of the five-sensor camera
// have a serial number whose last digit is odd; their frames arrive as GRAY8
// mosaics with the first red sample at (1, 1).

#include <string>

#include "core/image/image_frame.h"

inline constexpr const char kColorCameraDeviceType[] = "vexa5u3mt9v022";

// A device path ("type:identifier") of a colour camera: the type is the
// camera's, the identifier is not empty and its last character is an odd
// decimal digit (a non-digit counts as 0).
bool isColorCameraSource(const std::string& source);

// A frame to demosaic: from a colour camera, with a non-empty GRAY8 image.
bool frameNeedsDemosaic(const ImageFrame& frame);
// The same for a frame's `source` and image.
bool imageNeedsDemosaic(const std::string& source, const Image& image);
