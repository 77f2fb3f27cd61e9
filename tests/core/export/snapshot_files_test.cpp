// Snapshot files: the raw mosaic's PNG holds its pixels exactly, a colour
// camera's snapshot adds the colour picture, names never replace a file, and
// a snapshot that cannot be written leaves nothing behind.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/color/cpu_color_proc.h"
#include "core/export/snapshot_files.h"
#include "core/record/file_system.h"
#include "tests/core/export/export_test_support.h"
#include "tests/support/temp_home.h"

namespace {

Image mosaic(int w, int h) {
  Image image = Image::create(GRAY8, w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.plane(0)[y * image.stride(0) + x] = std::uint8_t(x * 7 + y * 13 + x * y);
  return image;
}

std::vector<std::uint8_t> pngPixels(const std::string& path, int flags) {
  cv::Mat m = cv::imread(path, flags);
  if (m.empty()) return {};
  if (m.channels() == 3) cv::cvtColor(m, m, cv::COLOR_BGR2RGB);
  return std::vector<std::uint8_t>(m.datastart, m.dataend);
}

TEST(SnapshotFiles, RawAndColourPicturesHoldThePixels) {
  const std::string dir = testHome() + "/shots";
  SnapshotRequest request;
  request.dir = dir;
  request.baseName = snapshotBaseName("SIM0001", 1700000000123456);
  request.raw = mosaic(64, 40);
  request.colour = true;

  SnapshotResult first = writeSnapshot(request);
  ASSERT_EQ(first.files.size(), 2u) << first.error;
  EXPECT_EQ(first.files[0], dir + "/" + request.baseName + "_raw.png");
  EXPECT_EQ(first.files[1], dir + "/" + request.baseName + "_colour.png");
  EXPECT_EQ(pngPixels(first.files[0], cv::IMREAD_UNCHANGED), packedPixels(request.raw));
  CPUColorProc proc;
  EXPECT_EQ(pngPixels(first.files[1], cv::IMREAD_COLOR), packedPixels(proc.process(request.raw, request.params)));

  // The same name again (two snapshots in one millisecond) gets a new one.
  SnapshotResult second = writeSnapshot(request);
  ASSERT_EQ(second.files.size(), 2u) << second.error;
  EXPECT_EQ(second.files[0], dir + "/" + request.baseName + "-2_raw.png");
  EXPECT_EQ(filesBelow(dir).size(), 4u) << "no temporaries left";

  request.colour = false;
  SnapshotResult mono = writeSnapshot(request);
  ASSERT_EQ(mono.files.size(), 1u) << mono.error;
  EXPECT_EQ(mono.files[0], dir + "/" + request.baseName + ".png");
}

TEST(SnapshotFiles, NamesCarryTheSerialAndTheTime) {
  const std::string name = snapshotBaseName("SIM/00:1", 1700000000123456);
  EXPECT_EQ(name.rfind("SIM_00_1_", 0), 0u) << name;
  EXPECT_EQ(name.size(), std::string("SIM_00_1_").size() + std::string("20231114-221320-123").size()) << name;
  EXPECT_EQ(name.substr(name.size() - 4), "-123") << name;
  EXPECT_EQ(snapshotBaseName("", 0).rfind("camera_", 0), 0u);
}

TEST(SnapshotFiles, AFailedWriteSavesNothingAndSaysWhy) {
  SnapshotRequest request;
  request.baseName = "SIM0001_x";
  request.raw = mosaic(16, 16);
  request.colour = true;

  // Where the folder should be stands a file.
  request.dir = testHome() + "/blocked";
  std::ofstream(request.dir) << "x";
  SnapshotResult blocked = writeSnapshot(request);
  EXPECT_TRUE(blocked.files.empty());
  EXPECT_NE(blocked.error.find(request.dir), std::string::npos) << blocked.error;

  // The disk fills up after the raw picture: a file-size limit between the
  // two files' sizes fails the colour one part-way, and the raw one, whole
  // by then, goes too.
  request.dir = testHome() + "/full";
  const std::string rawPng = testHome() + "/probe";
  {
    SnapshotRequest rawOnly = request;
    rawOnly.dir = rawPng;
    rawOnly.colour = false;
    ASSERT_EQ(writeSnapshot(rawOnly).files.size(), 1u);
  }
  const std::int64_t rawBytes = fileSize(rawPng + "/SIM0001_x.png");
  ASSERT_GT(rawBytes, 0);
  struct rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = rlim_t(rawBytes + 16);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  SnapshotResult full = writeSnapshot(request);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_TRUE(full.files.empty());
  EXPECT_NE(full.error.find("_colour.png"), std::string::npos) << full.error;
  EXPECT_TRUE(filesBelow(request.dir).empty()) << "neither the raw picture nor a temporary stays";

  request.dir = testHome() + "/empty";
  request.raw = Image();
  SnapshotResult nothing = writeSnapshot(request);
  EXPECT_TRUE(nothing.files.empty());
  EXPECT_FALSE(nothing.error.empty());
}

}  // namespace
