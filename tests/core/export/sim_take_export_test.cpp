// A take recorded from the simulated camera, exported and decoded again by
// two decoders that share nothing with the encoder's caller: OpenCV's imread
// and ImageMagick.
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "core/export/export_paths.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/export/sim_take.h"
#include "tests/support/temp_home.h"

namespace {

// Frames recorded for the PNG test.
constexpr int kFrames = 8;

// Sets `type` to -1 when the file does not decode. Returns an empty vector for an unreadable or
// non-continuous matrix, so a comparison with the recorded pixels then fails instead of reading
// padded rows.
std::vector<std::uint8_t> imreadPixels(const std::string& path, int& type) {
  cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
  type = m.empty() ? -1 : m.type();
  if (m.empty() || !m.isContinuous()) return {};
  return std::vector<std::uint8_t>(m.datastart, m.dataend);
}

}  // namespace

TEST(SimTakeExport, PngFilesHoldExactlyTheRecordedPixels) {
  const SimTake take = recordSimTake("Lab run", kFrames);
  ASSERT_GE(take.frames.size(), std::size_t(kFrames));
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({take.track}, "PNG", out);
  ASSERT_TRUE(run.finished);
  // One file per recorded frame, and progress reaches the total when the run ends.
  EXPECT_EQ(run.total, std::int64_t(take.frames.size()));
  EXPECT_EQ(run.progress, run.total);

  std::vector<std::string> expected;
  for (const auto& f : take.frames) expected.push_back(imageExportPath(take.track, -1, f.first, ".png"));
  // The map orders indices as numbers (2 before 10), but paths compare as text ("10.png" before
  // "2.png"), so the expected list is sorted as strings.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesBelow(out), expected);
  // `rfind` at position 0 tests for a prefix. The files sit under the take's folder, in a track
  // folder named from "pano".
  EXPECT_EQ(expected.front().rfind("Lab_run-" + take.track.take_uid.toString() + "/images-pano/", 0), 0u);

  for (const auto& f : take.frames) {
    const std::string file = out + "/" + imageExportPath(take.track, -1, f.first, ".png");
    const std::vector<std::uint8_t> recorded = packedPixels(f.second);
    int type = 0;
    EXPECT_EQ(identify(file), "PNG " + std::to_string(f.second.width()) + " " + std::to_string(f.second.height()) +
                                  " Gray 8");
    EXPECT_TRUE(magickPixels(file, "i") == recorded) << "ImageMagick, frame " << f.first;
    // OpenCV and ImageMagick must each give back the packed recorded bytes, with no difference
    // allowed.
    EXPECT_TRUE(imreadPixels(file, type) == recorded) << "OpenCV, frame " << f.first;
    EXPECT_EQ(type, CV_8UC1);
  }
}

TEST(SimTakeExport, JpegFilesDecodeAtTheRecordedSize) {
  const SimTake take = recordSimTake("Jpeg take", 4);
  ASSERT_FALSE(take.frames.empty());
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({take.track}, "JPG", out);
  ASSERT_TRUE(run.finished);
  // Checked through `filesWritten`, since the JPEG pixels are only compared approximately below.
  EXPECT_EQ(run.filesWritten, std::int64_t(take.frames.size()));
  for (const auto& f : take.frames) {
    const std::string file = out + "/" + imageExportPath(take.track, -1, f.first, ".jpg");
    EXPECT_EQ(identify(file), "JPEG " + std::to_string(f.second.width()) + " " +
                                  std::to_string(f.second.height()) + " Gray 8");
    int type = 0;
    const std::vector<std::uint8_t> decoded = imreadPixels(file, type);
    const std::vector<std::uint8_t> recorded = packedPixels(f.second);
    // Asserted first because the loop below indexes both vectors up to the decoded size.
    ASSERT_EQ(decoded.size(), recorded.size());
    // Lossy, but the same picture: a small mean difference.
    double sum = 0;
    for (std::size_t i = 0; i < decoded.size(); ++i) sum += std::abs(int(decoded[i]) - int(recorded[i]));
    // The limit is a mean absolute error under 4 levels per byte. For example, a total of 3000
    // over 1000 bytes gives 3.0 and passes.
    EXPECT_LT(sum / double(decoded.size()), 4.0) << "frame " << f.first;
  }
}
