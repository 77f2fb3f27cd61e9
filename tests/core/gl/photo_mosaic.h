#pragma once
// Bayer mosaics made from a real colour photograph (shipped by the Debian
// package lomiri-wallpapers-16.04), for the demosaic tests and benchmark.

#include <opencv2/core.hpp>
#include <string>

#include "core/image/image.h"

extern const char kTestPhotoPath[];

// The centre of the photograph in the shape of width x height, scaled (by
// area) to that size, RGB order; empty when the file cannot be read.
cv::Mat loadTestPhoto(int width, int height);

// The camera's mosaic of an RGB picture: a GRAY8 image whose 2 x 2 cells
// read blue, green / green, red, so the first red sample is at (1, 1).
Image bayerMosaic(const cv::Mat& rgb);

// Peak signal-to-noise ratio of two RGB pictures of one size, in dB,
// leaving out a border of `margin` pixels.
double psnr(const cv::Mat& a, const cv::Mat& b, int margin);

// An RGB24 image as an RGB matrix (copied).
cv::Mat toMat(Image rgb);
