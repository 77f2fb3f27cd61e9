// The module that links OpenCV's codecs; image_codecs.cpp loads it. OpenCV's
// exceptions pass through to the caller as they would from OpenCV itself.

#include <opencv2/imgcodecs.hpp>

#include "core/codecs/image_codecs_module.h"

extern "C" {

void lumaroImread(const std::string* path, int flags, cv::Mat* out) { *out = cv::imread(*path, flags); }

bool lumaroImencode(const std::string* extension, const cv::Mat* image, std::vector<unsigned char>* bytes,
                    const std::vector<int>* params) {
  return cv::imencode(*extension, *image, *bytes, *params);
}
}
