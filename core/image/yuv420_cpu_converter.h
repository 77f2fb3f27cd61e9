#pragma once
// GRAY8 to YUV420 on the CPU, registered for ("local", GRAY8 -> YUV420): Y
// is a copy of the grey plane with its stride; U and V are neutral (128) at
// half width and half height, their rows padded to 16 bytes. One worker
// thread; results arrive on the main thread in job order.

#include "core/image/threaded_cpu_converter.h"

class ImageConverter_GRAY8_to_YUV420 final : public ThreadedCPUConverter {
 public:
  ImageConverter_GRAY8_to_YUV420() : ThreadedCPUConverter(1) {}
  ~ImageConverter_GRAY8_to_YUV420() override { shutdown(); }

  // The conversion itself, on the calling thread. Throws
  // std::invalid_argument for an image that is not GRAY8 or has no pixels.
  static Image toYUV420(Image gray);

 protected:
  Image convertImage(const Image& input) override { return toYUV420(input); }
};
