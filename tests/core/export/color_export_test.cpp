// Colour as displayed through the export pipeline, without a display (the
// CPU stage): a colour camera's frames become the display's RGB picture in
// the files, other frames stay as recorded, and the raw switch keeps the
// mosaic.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/color/cpu_color_proc.h"
#include "core/export/color_export.h"
#include "core/export/export_paths.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/gl/photo_mosaic.h"
#include "tests/support/temp_home.h"

namespace {

// Frames 0 to 7 of the photograph's mosaic; even ones from a colour camera,
// odd ones from a monochrome one, so both kinds interleave in one track.
std::vector<ImageFrame> mixedFrames() {
  const cv::Mat photo = loadTestPhoto(96, 64);
  EXPECT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  std::vector<ImageFrame> frames;
  for (int i = 0; i < 8 && !photo.empty(); ++i) {
    const cv::Mat shifted = rolledLeft(photo, 2 * i);
    ImageFrame f;
    f.source = i % 2 == 0 ? "vexa5u3mt9v022:CAM0001" : "vexa5u3mt9v022:CAM0002";
    f.timestamp = 1000 + i * 16666667;
    f.index = i;
    f.image = bayerMosaic(shifted);
    frames.push_back(f);
  }
  return frames;
}

// The PNG's pixels as stored: grey, or RGB in that order.
std::vector<std::uint8_t> pngPixels(const std::string& path, int& channels) {
  cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
  channels = m.empty() ? 0 : m.channels();
  if (channels == 3) cv::cvtColor(m, m, cv::COLOR_BGR2RGB);
  return m.empty() ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(m.datastart, m.dataend);
}

TEST(ColorExport, ColourCamerasFramesBecomeTheDisplaysPictureOthersStayAsRecorded) {
  const std::vector<ImageFrame> frames = mixedFrames();
  const RecordTrackInfo track = writeTrack("Colour", frames);
  ColorParams warm;
  warm.red1k = 1500, warm.blue1k = 900, warm.gamma1k = 1200;
  RecordExportParams params;
  putExportColorParams(params, warm);
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({track}, "PNG", out, params);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.filesWritten, 8);

  CPUColorProc stage;
  for (const ImageFrame& f : frames) {
    int channels = 0;
    const std::vector<std::uint8_t> stored =
        pngPixels(out + "/" + imageExportPath(track, -1, f.index, ".png"), channels);
    if (f.index % 2 == 0) {
      EXPECT_EQ(channels, 3) << f.index;
      EXPECT_TRUE(stored == packedPixels(stage.process(f.image, warm))) << "frame " << f.index;
    } else {
      EXPECT_EQ(channels, 1) << f.index;
      EXPECT_TRUE(stored == packedPixels(f.image)) << "frame " << f.index;
    }
  }
}

// The display's raw switch shows the mosaic, and so does the export.
TEST(ColorExport, RawOutputKeepsTheMosaic) {
  const std::vector<ImageFrame> frames = mixedFrames();
  const RecordTrackInfo track = writeTrack("Raw", frames);
  ColorParams raw;
  raw.raw = true;
  RecordExportParams params;
  putExportColorParams(params, raw);
  EXPECT_EQ(exportColorParams(params), raw);
  const std::string out = testHome() + "/out";
  ASSERT_TRUE(exportTracks({track}, "PNG", out, params).finished);
  for (const ImageFrame& f : frames) {
    int channels = 0;
    EXPECT_TRUE(pngPixels(out + "/" + imageExportPath(track, -1, f.index, ".png"), channels) ==
                packedPixels(f.image));
    EXPECT_EQ(channels, 1);
  }
  EXPECT_FALSE(exportColorParams({}).has_value());
  EXPECT_FALSE(exportColorParams({{kExportColorKey, 0}}).has_value());
}

}  // namespace
