// lumaro-cli export of a take the simulated colour camera recorded, looking
// at a picture of six coloured stripes: as a video (MP4 in colour, MKV as the
// recorded mosaic) read back by FFmpeg's programs, and as colour (--color)
// or mosaic images; and the new options' errors.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <opencv2/imgcodecs.hpp>
#include <regex>

#include "tests/cli/cli_runner.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/video_export/video_reader.h"
#include "tests/support/temp_home.h"

namespace {

CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args); }

// Red, green, blue, yellow, cyan, magenta from left to right.
const int kStripes[6][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};

std::string writeStripes() {
  cv::Mat scene(120, 600, CV_8UC3);
  for (int i = 0; i < 6; ++i)
    scene.colRange(i * 100, (i + 1) * 100).setTo(cv::Scalar(kStripes[i][2], kStripes[i][1], kStripes[i][0]));
  const std::string path = testHome() + "/stripes.png";
  cv::imwrite(path, scene);
  return path;
}

// At the middle of each stripe (a 15 x 15 mean) the channels the stripe
// holds are well above the ones it lacks.
void expectStripes(const std::uint8_t* rgb, int width, int height, const std::string& what) {
  for (int i = 0; i < 6; ++i) {
    const int cx = (2 * i + 1) * width / 12, cy = height / 2;
    double mean[3] = {0, 0, 0};
    for (int y = cy - 7; y <= cy + 7; ++y)
      for (int x = cx - 7; x <= cx + 7; ++x)
        for (int c = 0; c < 3; ++c) mean[c] += rgb[(std::size_t(y) * width + x) * 3 + c] / 225.0;
    double lit = 255, dark = 0;
    for (int c = 0; c < 3; ++c) {
      if (kStripes[i][c]) lit = std::min(lit, mean[c]);
      else dark = std::max(dark, mean[c]);
    }
    EXPECT_GT(lit, 2 * dark + 30) << what << ", stripe " << i << ": " << mean[0] << " " << mean[1] << " " << mean[2];
  }
}

}  // namespace

TEST(VideoExportCommand, ColourTakeAsVideoAndAsImages) {
  ::setenv("ARDIX_SIMCAM_SCENE", writeStripes().c_str(), 1);
  CliResult rec = cli({"record", "vexa5u3mt9v022:SIM0001", "--seconds", "1", "--take", "Lab run"});
  ::unsetenv("ARDIX_SIMCAM_SCENE");
  ASSERT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(rec.out, m, std::regex(R"(take=([0-9a-f]{32}) .*frames=(\d+))"))) << rec.out;
  const std::string take = m[1], frames = m[2];
  const std::string folder = "Lab_run-" + take + "/Lab_run-images";

  // MP4: every frame, in colour as the display shows it (without being
  // asked: a mosaic would not survive H.264).
  const std::string mp4Out = testHome() + "/mp4";
  CliResult mp4 = cli({"export", "Lab run", "--format", "MP4", "--crf", "20", "--out", mp4Out});
  ASSERT_EQ(mp4.status, 0) << mp4.err;
  EXPECT_EQ(mp4.out, "frames=" + frames + " files=1 missing=0 dir=" + mp4Out + "\n");
  const std::vector<std::string> videos = filesBelow(mp4Out);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_TRUE(std::regex_match(videos[0], std::regex(folder + R"((-[A-Za-z0-9_]+)?\.mp4)"))) << videos[0];
  const auto facts = probeVideo(mp4Out + "/" + videos[0]);
  EXPECT_EQ(facts.at("codec_name"), "h264");
  EXPECT_EQ(facts.at("nb_read_frames"), frames);
  EXPECT_EQ(facts.at("width") + "x" + facts.at("height"), "3360x460");
  // A picture from the middle of the take: the first capture of a stream
  // can come out of the camera mis-assembled, which is not the export's
  // doing.
  const std::size_t picture = std::size_t(3360) * 460 * 3, middle = std::size_t(std::stol(frames)) / 2;
  const std::vector<std::uint8_t> shown = ffmpegRawPixels(mp4Out + "/" + videos[0], "rgb24");
  ASSERT_EQ(shown.size(), std::size_t(std::stol(frames)) * picture);
  expectStripes(shown.data() + middle * picture, 3360, 460, "MP4");

  // Images in colour; without --color the mosaic, as before.
  const std::string pngOut = testHome() + "/png";
  CliResult png = cli({"export", take, "--format", "PNG", "--color", "--out", pngOut});
  ASSERT_EQ(png.status, 0) << png.err;
  const std::vector<std::string> images = filesBelow(pngOut);
  ASSERT_EQ(std::to_string(images.size()), frames);
  EXPECT_EQ(identify(pngOut + "/" + images[middle]), "PNG 3360 460 sRGB 8");
  const std::vector<std::uint8_t> rgb = magickPixels(pngOut + "/" + images[middle], "rgb");
  ASSERT_EQ(rgb.size(), 3360u * 460 * 3);
  expectStripes(rgb.data(), 3360, 460, "PNG");
  const std::string mosaicOut = testHome() + "/mosaic";
  ASSERT_EQ(cli({"export", take, "--format", "PNG", "--out", mosaicOut}).status, 0);
  EXPECT_EQ(identify(mosaicOut + "/" + filesBelow(mosaicOut)[0]), "PNG 3360 460 Gray 8");

  // MKV without --color: the recorded mosaic, every frame.
  const std::string mkvOut = testHome() + "/mkv";
  ASSERT_EQ(cli({"export", take, "--format", "MKV", "--out", mkvOut}).status, 0);
  const auto mkv = probeVideo(mkvOut + "/" + filesBelow(mkvOut)[0]);
  EXPECT_EQ(mkv.at("codec_name"), "ffv1");
  EXPECT_EQ(mkv.at("pix_fmt"), "gray");
  EXPECT_EQ(mkv.at("nb_read_frames"), frames);
}

TEST(VideoExportCommand, QualityErrors) {
  const CliResult rec = cli({"record", "vexa5u3mt9v022:SIM0001", "--seconds", "1", "--take", "Short"});
  ASSERT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"export", "Short", "--format", "PNG", "--crf", "20"}, "--crf is for --format MP4"},
      {{"export", "Short", "--format", "MP4", "--crf", "52"}, "--crf expects a number from 0 to 51"},
      {{"export", "Short", "--format", "MP4", "--crf", "-1"}, "--crf expects a number from 0 to 51"},
      {{"export", "Short", "--format", "MP4", "--crf"}, "--crf expects a value"},
  };
  for (const auto& c : cases) {
    CliResult r = cli(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}
