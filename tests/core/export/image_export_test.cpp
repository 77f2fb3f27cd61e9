// ImageExport and its pool: what each pixel format gives, colours, the
// order of files, busy and idle, and cancellation.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "core/export/image_export.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

RecordTrackInfo labRun() {
  RecordTrackInfo t;
  t.take_uid = UID::fromText("lab");
  t.take_name = "Lab run";
  t.track_type = "images";
  return t;
}

std::string dirOf(const RecordTrackInfo& t) { return "Lab_run-" + t.take_uid.toString() + "/images/"; }

// Noise does not compress: a slow encoding.
Image noise(ImageFormat format, int width, int height) {
  Image img = Image::create(format, width, height);
  std::mt19937 gen(7);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = img.plane(0) + std::size_t(y) * std::size_t(img.stride(0));
    for (int x = 0; x < width * img.bytesPerPixel(); ++x) row[x] = std::uint8_t(gen());
  }
  return img;
}

std::size_t countOf(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

}  // namespace

// GRAY8 and RGB24 give files the decoders read back exactly (PNG) or at the
// right size (JPEG), RGB24 in its true colours; YUV420 and RGBA32 give no
// file, and the run goes on.
TEST(ImageExport, EachFormatOfPixels) {
  const std::string base = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(base);
  const RecordTrackInfo t = labRun();
  Image grey = noise(GRAY8, 33, 17);
  // Red left half, blue right half.
  Image rgb = Image::create(RGB24, 8, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = rgb.plane(0) + y * rgb.stride(0) + 3 * x;
      p[0] = x < 4 ? 255 : 0;
      p[1] = 0;
      p[2] = x < 4 ? 0 : 255;
    }
  ImageExport png("PNG", -1, target), jpg("JPG", -1, target);
  png.exportFrame(t, "sim", UID(), 0, 1, grey);
  png.exportFrame(t, "sim", UID(), 0, 2, noise(YUV420, 16, 16));
  png.exportFrame(t, "sim", UID(), 0, 3, rgb);
  png.exportFrame(t, "sim", UID(), 0, 4, noise(RGBA32, 16, 16));
  jpg.exportFrame(t, "sim", UID(), 0, 5, grey);
  jpg.exportFrame(t, "sim", UID(), 0, 6, rgb);
  ASSERT_TRUE(tickUntil([&] { return png.idle() && jpg.idle() && target->pendingWrites() == 0; }));

  const std::string dir = base + "/" + dirOf(t);
  EXPECT_EQ(filesBelow(dir), (std::vector<std::string>{"1.png", "3.png", "5.jpg", "6.jpg"}));
  EXPECT_EQ(identify(dir + "1.png"), "PNG 33 17 Gray 8");
  EXPECT_EQ(magickPixels(dir + "1.png", "i"), packedPixels(grey));
  cv::Mat g = cv::imread(dir + "1.png", cv::IMREAD_UNCHANGED);
  ASSERT_EQ(g.type(), CV_8UC1);
  EXPECT_EQ(std::vector<std::uint8_t>(g.datastart, g.dataend), packedPixels(grey));

  EXPECT_EQ(magickPixels(dir + "3.png", "rgb"), packedPixels(rgb));
  cv::Mat c = cv::imread(dir + "3.png", cv::IMREAD_UNCHANGED);
  ASSERT_EQ(c.type(), CV_8UC3);
  EXPECT_EQ(c.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));  // OpenCV reads blue, green, red
  EXPECT_EQ(c.at<cv::Vec3b>(0, 7), cv::Vec3b(255, 0, 0));

  EXPECT_EQ(identify(dir + "5.jpg"), "JPEG 33 17 Gray 8");
  EXPECT_EQ(identify(dir + "6.jpg"), "JPEG 8 4 sRGB 8");
  const std::vector<std::uint8_t> red = magickPixels(dir + "6.jpg", "rgb");
  ASSERT_EQ(red.size(), 8u * 4 * 3);
  EXPECT_GT(red[0], 200);  // the left is red, not blue
  EXPECT_LT(red[2], 60);
}

// The first frame's encoding is slow, the second's quick: the second file
// is written only after the first, whatever order the pool finishes in.
TEST(ImageExport, FilesAreWrittenInTheOrderTheFramesCameIn) {
  const std::string base = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(base);
  const RecordTrackInfo t = labRun();
  ImageExport png("PNG", -1, target);
  png.exportFrame(t, "sim", UID(), 0, 1, noise(GRAY8, 3000, 3000));
  png.exportFrame(t, "sim", UID(), 0, 2, noise(GRAY8, 8, 8));
  const std::string first = base + "/" + dirOf(t) + "1.png", second = base + "/" + dirOf(t) + "2.png";
  bool secondBeforeFirst = false;
  ASSERT_TRUE(tickUntil([&] {
    const bool a = std::filesystem::exists(first), b = std::filesystem::exists(second);
    if (b && !a) secondBeforeFirst = true;
    return png.idle() && target->pendingWrites() == 0;
  }, 60000));
  EXPECT_FALSE(secondBeforeFirst);
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_TRUE(std::filesystem::exists(second));
}

TEST(ImageExport, BusyAboveFourQueuedFramesPerEncodingThread) {
  auto target = std::make_shared<RecordExportTarget>(testHome() + "/out");
  ImageExport png("PNG", -1, target);
  EXPECT_TRUE(png.idle());
  const int limit = 4 * ImageExportPool::kThreads;
  for (int i = 0; i < limit - 1; ++i) png.exportFrame(labRun(), "sim", UID(), 0, i, noise(GRAY8, 64, 64));
  EXPECT_FALSE(png.busy());
  EXPECT_FALSE(png.idle());
  png.exportFrame(labRun(), "sim", UID(), 0, limit - 1, noise(GRAY8, 64, 64));
  EXPECT_TRUE(png.busy());
  ASSERT_TRUE(tickUntil([&] { return png.idle(); }));
  EXPECT_FALSE(png.busy());
}

// Dropping an exporter cancels its jobs: each one writes "IMAGE CANCEL"
// once, in its turn, and no file (a job no thread had taken is not even
// encoded). With the pool gone, no job outlives it.
TEST(ImageExport, DroppedJobsAreCancelled) {
  const std::string base = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(base);
  LogCapture err;
  {
    std::shared_ptr<WorkerPool> holder = ImageExportPool::acquire();
    {
      ImageExport png("PNG", -1, target);
      for (int i = 0; i < 6; ++i) png.exportFrame(labRun(), "sim", UID(), 0, i, noise(GRAY8, 400, 300));
    }
    ASSERT_TRUE(tickUntil([&] { return countOf(err.text(), "IMAGE CANCEL\n") >= 6; })) << err.text();
    tickFor(100);
    EXPECT_EQ(countOf(err.text(), "IMAGE CANCEL\n"), 6u);
  }
  {
    ImageExport png("PNG", -1, target);
    for (int i = 0; i < 6; ++i) png.exportFrame(labRun(), "sim", UID(), 0, i, noise(GRAY8, 400, 300));
  }  // the last holder: the pool stops and joins its threads here
  EXPECT_LE(countOf(err.text(), "IMAGE CANCEL\n"), 12u);
  tickFor(100);
  EXPECT_TRUE(filesBelow(base).empty());
}

// A picture the encoder refuses is a file the run could not write: the
// target's first failure, named, and the run writes nothing after it.
TEST(ImageExport, AnImageTheEncoderRefusesFailsTheRunAndGivesNoFile) {
  const std::string base = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(base);
  LogCapture err;
  ImageExport png("PNG", -1, target);
  png.exportFrame(labRun(), "sim", UID(), 0, 1, Image::create(GRAY8, 0, 0));
  png.exportFrame(labRun(), "sim", UID(), 0, 2, noise(GRAY8, 4, 4));
  ASSERT_TRUE(tickUntil([&] { return png.idle() && target->pendingWrites() == 0; }));
  EXPECT_EQ(countOf(err.text(), "failed to encode image\n"), 1u);
  EXPECT_EQ(target->failures(), 1);
  EXPECT_NE(target->firstFailure().find("/1.png: the PNG encoder refused the picture"), std::string::npos)
      << target->firstFailure();
  EXPECT_EQ(filesBelow(base), std::vector<std::string>{});
}
