#pragma once
// OpenCV's image file reading and encoding, with the codecs loaded the first
// time either is called (see CMakeLists.txt for why). Both behave as the
// OpenCV functions of the same name; when the codecs cannot be loaded, one
// line on the error stream says why, reading gives an empty matrix and
// encoding false. Thread-safe.

#include <opencv2/core.hpp>
#include <string>
#include <vector>

// cv::imread.
cv::Mat imreadOnDemand(const std::string& path, int flags);
// cv::imencode.
bool imencodeOnDemand(const std::string& extension, const cv::Mat& image, std::vector<unsigned char>& bytes,
                      const std::vector<int>& params = std::vector<int>());
