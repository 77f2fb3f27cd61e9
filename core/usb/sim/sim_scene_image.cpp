// Loading a scene from an image file (OpenCV decodes and scales it).
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/codecs/image_codecs.h"
#include "core/usb/sim/sim_canvas.h"
#include "core/usb/sim/sim_scene.h"

// Returns false, drawing nothing, when decoding throws a cv::Exception or gives an empty image;
// otherwise the picture is stretched to width_ by height_ and written through the canvas.
bool SimScene::loadImage(const std::string& path) {
  cv::Mat image;
  try {
    image = imreadOnDemand(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return false;
  }
  if (image.empty()) return false;
  cv::Mat scaled;
  cv::resize(image, scaled, cv::Size(width_, height_), 0, 0, cv::INTER_AREA);
  SimCanvas c(background_.data(), width_, height_, mosaic_);
  for (int y = 0; y < height_; ++y) {
    const cv::Vec3b* row = scaled.ptr<cv::Vec3b>(y);
    // OpenCV stores blue, green, red; the canvas gets them in reverse order.
    for (int x = 0; x < width_; ++x) c.put(x, y, {row[x][2], row[x][1], row[x][0]});
  }
  return true;
}
