#include "tests/core/gl/photo_mosaic.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

const char kTestPhotoPath[] = "/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg";

cv::Mat loadTestPhoto(int width, int height) {
  const cv::Mat bgr = cv::imread(kTestPhotoPath, cv::IMREAD_COLOR);
  if (bgr.empty()) return bgr;
  // The centre of the photograph in the target's shape, so nothing is
  // stretched (a panorama-shaped target takes a band across the middle).
  cv::Rect crop(0, 0, bgr.cols, bgr.rows);
  if (double(bgr.cols) / bgr.rows > double(width) / height)
    crop.width = int(double(bgr.rows) * width / height);
  else
    crop.height = int(double(bgr.cols) * height / width);
  crop.x = (bgr.cols - crop.width) / 2;
  crop.y = (bgr.rows - crop.height) / 2;
  cv::Mat scaled, rgb;
  cv::resize(bgr(crop), scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  cv::cvtColor(scaled, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

Image bayerMosaic(const cv::Mat& rgb) {
  Image mosaic = Image::create(GRAY8, rgb.cols, rgb.rows);
  for (int y = 0; y < rgb.rows; ++y)
    for (int x = 0; x < rgb.cols; ++x) {
      // Odd row and column: red; even row and column: blue; else green.
      const int channel = (y % 2 == 1 && x % 2 == 1) ? 0 : (y % 2 == 0 && x % 2 == 0) ? 2 : 1;
      mosaic.plane(0)[y * mosaic.stride(0) + x] = rgb.at<cv::Vec3b>(y, x)[channel];
    }
  return mosaic;
}

double psnr(const cv::Mat& a, const cv::Mat& b, int margin) {
  const cv::Rect inner(margin, margin, a.cols - 2 * margin, a.rows - 2 * margin);
  return cv::PSNR(a(inner), b(inner));
}

cv::Mat toMat(Image rgb) {
  const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, rgb.plane(0), std::size_t(rgb.stride(0)));
  return view.clone();
}
