#pragma once
// Listener for the frames a device delivers.

#include "core/image/image_frame.h"

class ImageEvents {
 public:
  virtual ~ImageEvents() = default;
  // Main thread, once per delivered frame.
  virtual void onImage(const ImageFrame& frame) = 0;
};
