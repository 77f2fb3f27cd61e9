/*
 * Helpers for the demosaic tests. loadTestPhoto crops the centre of a photograph to the target's
 * aspect, area-resizes it and reorders BGR to RGB. rolledLeft shifts a picture sideways with
 * wrap-around, and bayerMosaic keeps one channel per pixel chosen by site parity. referenceColor
 * rebuilds one pixel's colour in double precision from a mosaic read with mirrored edges, then
 * applies the colour parameters, which are given in thousandths. psnr and toMat serve to compare
 * results.
 */
#include "tests/core/gl/photo_mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

// An absolute path; when it cannot be read, loadTestPhoto returns an empty matrix.
const char kTestPhotoPath[] = "/usr/share/backgrounds/aitzgorri_by_Aitzol_Berasategi.jpg";

cv::Mat loadTestPhoto(int width, int height) {
  const cv::Mat bgr = cv::imread(kTestPhotoPath, cv::IMREAD_COLOR);
  // imread returns an empty matrix on failure, and that is passed straight on.
  if (bgr.empty()) return bgr;
  // The centre of the photograph in the target's shape, so nothing is
  // stretched (a panorama-shaped target takes a band across the middle).
  cv::Rect crop(0, 0, bgr.cols, bgr.rows);
  // A wider source keeps its full height and narrows its width, e.g. 1920 x 1080 for 320 x 212
  // gives width int(1080 × 320 / 212) = 1630 and x = (1920 − 1630) / 2 = 145.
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

cv::Mat loadTestPhotoOrSay(int width, int height) {
  cv::Mat photo = loadTestPhoto(width, height);
  if (photo.empty()) std::fprintf(stderr, "%s is missing (scripts/deps.sh installs it)\n", kTestPhotoPath);
  return photo;
}

cv::Mat rolledLeft(const cv::Mat& picture, int shift) {
  // A shift past the width wraps, e.g. 330 on 320 columns rolls by 10.
  shift %= picture.cols;
  if (shift == 0) return picture.clone();
  cv::Mat out;
  cv::hconcat(picture.colRange(shift, picture.cols), picture.colRange(0, shift), out);
  return out;
}

Image bayerMosaic(const cv::Mat& rgb) {
  Image mosaic = Image::create(GRAY8, rgb.cols, rgb.rows);
  std::uint8_t* plane = mosaic.plane(0);
  const int stride = mosaic.stride(0);
  for (int y = 0; y < rgb.rows; ++y)
    for (int x = 0; x < rgb.cols; ++x) {
      // Odd row and column: red; even row and column: blue; else green.
      const int channel = (y % 2 == 1 && x % 2 == 1) ? 0 : (y % 2 == 0 && x % 2 == 0) ? 2 : 1;
      // at<cv::Vec3b> requires a three-channel 8-bit matrix.
      plane[y * stride + x] = rgb.at<cv::Vec3b>(y, x)[channel];
    }
  return mosaic;
}

std::array<int, 3> referenceColor(Image& mosaic, int x, int y, const ColorParams& params) {
  const int w = mosaic.width(), h = mosaic.height();
  // Mirrored repeat with period 2n: -1 reads 0, -2 reads 1, n reads n - 1.
  auto mirror = [](int i, int n) {
    // The double modulo keeps negatives in [0, 2n), e.g. n = 320, i = −1 gives m = 639, which
    // reads 0.
    const int m = ((i % (2 * n)) + 2 * n) % (2 * n);
    return m < n ? m : 2 * n - 1 - m;
  };
  auto s = [&](int dx, int dy) {
    return mosaic.plane(0)[mirror(y + dy, h) * mosaic.stride(0) + mirror(x + dx, w)] / 255.0;
  };
  // C is the centre, A and B the vertical samples two and one away, D the four diagonals, E and F
  // the horizontal samples two and one away.
  const double C = s(0, 0);
  const double A = s(0, -2) + s(0, 2);
  const double B = s(0, -1) + s(0, 1);
  const double D = s(-1, -1) + s(-1, 1) + s(1, -1) + s(1, 1);
  const double E = s(-2, 0) + s(2, 0);
  const double F = s(-1, 0) + s(1, 0);
  // cross and checker give green and the opposite colour at red or blue sites. theta (weighted on
  // F) and phi (weighted on B) give, at green sites, the colour whose samples lie left-right and
  // up-down.
  const double cross = (4 * C + 2 * B + 2 * F - A - E) / 8;
  const double checker = (6 * C + 2 * D - 1.5 * A - 1.5 * E) / 8;
  const double theta = (5 * C + 4 * F - D - E + 0.5 * A) / 8;
  const double phi = (5 * C + 4 * B - D - A + 0.5 * E) / 8;
  // (1, 1) gives px = py = 0, a red site. (0, 0) gives a blue site. (0, 1) is green with red left
  // and right, so red is theta; (1, 0) is green with red above and below, so red is phi.
  const int px = (x + 1) % 2, py = (y + 1) % 2;
  std::array<double, 3> rgb;
  if (py == 0)
    rgb = px == 0 ? std::array<double, 3>{C, cross, checker} : std::array<double, 3>{theta, C, phi};
  else
    rgb = px == 0 ? std::array<double, 3>{phi, C, theta} : std::array<double, 3>{checker, cross, C};
  const double balance[3] = {params.red1k / 1000.0, params.green1k / 1000.0, params.blue1k / 1000.0};
  const double gamma = params.gamma1k / 1000.0;
  // At gamma 1.0 this is 1 and values pass unchanged. At 0.5 it is 1/16, so 0.25 becomes 0.5 / 16.
  const double gammas = std::pow(256.0, gamma - 1.0);
  std::array<int, 3> out;
  for (int c = 0; c < 3; ++c) {
    double v = std::max(0.0, rgb[std::size_t(c)] - params.blackLevel1k / 1000.0);
    v = gamma > 0 ? gammas * std::pow(v, gamma) : gammas;
    v = v * (params.brightness1k / 1000.0) * balance[c];
    // Clamped and rounded to 0..255 like the GPU's 8-bit output.
    out[std::size_t(c)] = int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
  }
  return out;
}

double psnr(const cv::Mat& a, const cv::Mat& b, int margin) {
  // The margin must be less than half of each side, or the rectangle is invalid.
  const cv::Rect inner(margin, margin, a.cols - 2 * margin, a.rows - 2 * margin);
  return cv::PSNR(a(inner), b(inner));
}

cv::Mat toMat(Image rgb) {
  // The view borrows the image's plane, and the clone gives the caller its own copy.
  const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, rgb.plane(0), std::size_t(rgb.stride(0)));
  return view.clone();
}
