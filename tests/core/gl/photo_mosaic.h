#pragma once
// Bayer mosaics made from a real colour photograph (shipped by the Debian
// package lomiri-wallpapers-16.04), for the demosaic tests and benchmark.

#include <array>
#include <opencv2/core.hpp>
#include <string>

#include "core/color/color_params.h"
#include "core/image/image.h"

extern const char kTestPhotoPath[];

// The centre of the photograph in the shape of width x height, scaled (by
// area) to that size, RGB order; empty when the file cannot be read.
cv::Mat loadTestPhoto(int width, int height);
// The same, and when the file cannot be read says so (and where it comes
// from) on standard error: for the benchmarks' start.
cv::Mat loadTestPhotoOrSay(int width, int height);

// The picture rolled `shift` columns to the left (what leaves on the left
// comes back on the right): a moving scene made of one photograph.
cv::Mat rolledLeft(const cv::Mat& picture, int shift);

// The camera's mosaic of an RGB picture: a GRAY8 image whose 2 x 2 cells
// read blue, green / green, red, so the first red sample is at (1, 1).
Image bayerMosaic(const cv::Mat& rgb);

// The display's demosaic and colour steps written out in double precision
// at pixel (x, y) of a mosaic whose first red sample is at (1, 1): the five
// neighbour sums, the four patterns, the choice by site parity, then black
// level, gamma, brightness and balance. Samples outside the image mirror
// back in as the GPU's mirrored-repeat wrapping reads them. The reference
// both colour stages (GPU and CPU) are held to.
std::array<int, 3> referenceColor(Image& mosaic, int x, int y, const ColorParams& params);

// Peak signal-to-noise ratio of two RGB pictures of one size, in dB,
// leaving out a border of `margin` pixels.
double psnr(const cv::Mat& a, const cv::Mat& b, int margin);

// An RGB24 image as an RGB matrix (copied).
cv::Mat toMat(Image rgb);
