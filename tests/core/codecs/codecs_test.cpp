/*
 * Checks that the image codec library is mapped into the process only after the first on-demand
 * encode, and then that a PNG round trip through a file gives back identical pixels. It also
 * checks that a missing file reads as an empty image and that an unknown extension throws. The
 * first expectation holds only if nothing earlier in the same process has used the codecs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/codecs/image_codecs.h"
#include "tests/support/temp_home.h"

namespace {

bool codecsMapped() {
  // The codecs count as loaded when the library's name appears in this process's memory map.
  std::ifstream maps("/proc/self/maps");
  const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  return text.find("libopencv_imgcodecs") != std::string::npos;
}

// One test: the codecs are loaded once per process.
TEST(ImageCodecs, LoadedOnFirstUseThenEncodeAndReadBack) {
  EXPECT_FALSE(codecsMapped()) << "linking the codecs library loads them at every start";

  cv::Mat picture(6, 9, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y)
    for (int x = 0; x < picture.cols; ++x) picture.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 20, y * 30, 7);
  std::vector<unsigned char> png;
  ASSERT_TRUE(imencodeOnDemand(".png", picture, png));
  EXPECT_TRUE(codecsMapped());
  ASSERT_GT(png.size(), 8u);
  // Bytes 1 to 3 of every PNG signature spell "PNG".
  EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");

  const std::string path = testHome() + "/picture.png";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  const cv::Mat read = imreadOnDemand(path, 1 /* colour */);
  ASSERT_EQ(read.size(), picture.size());
  // An infinity-norm distance of 0 means that every channel of every pixel is equal, so the round
  // trip lost nothing.
  EXPECT_EQ(cv::norm(read, picture, cv::NORM_INF), 0);

  EXPECT_TRUE(imreadOnDemand(testHome() + "/absent.png", 1).empty());
  EXPECT_THROW(imencodeOnDemand(".nosuchformat", picture, png), cv::Exception);
}

}  // namespace
