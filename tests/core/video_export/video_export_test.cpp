// Takes exported as video files and read back with libavcodec and with
// FFmpeg's own programs: lossless FFV1 holds the recorded pixels byte for
// byte, H.264 comes close, presentation times follow the recorded
// timestamps (gaps included), colour takes become colour videos, and a
// cancelled or failed export leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/color/cpu_color_proc.h"
#include "core/export/color_export.h"
#include "core/export/export_paths.h"
#include "core/video_export/video_formats.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/gl/photo_mosaic.h"
#include "tests/core/video_export/video_reader.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

constexpr std::int64_t kFrameNanos = 16666667;  // 60 captures a second
constexpr std::int64_t kStart = 1700000000000000000;
const char kMonoCamera[] = "vexa5u3mt9v022:VID0002";
const char kColourCamera[] = "vexa5u3mt9v022:VID0001";

// Recorded at 60 frames a second from kStart.
std::vector<std::int64_t> steadyTimes(int count) {
  std::vector<std::int64_t> times;
  for (int i = 0; i < count; ++i) times.push_back(kStart + i * kFrameNanos);
  return times;
}

// Frame i: the photograph rolled 8 i pixels to the left, as a grey picture
// or as the colour camera's mosaic of it.
std::vector<ImageFrame> photoFrames(int width, int height, bool colour, const std::vector<std::int64_t>& times) {
  const cv::Mat photo = loadTestPhoto(width, height);
  EXPECT_FALSE(photo.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  cv::Mat grey;
  if (!photo.empty()) cv::cvtColor(photo, grey, cv::COLOR_RGB2GRAY);
  std::vector<ImageFrame> frames;
  for (std::size_t i = 0; i < times.size() && !photo.empty(); ++i) {
    const cv::Mat rolled = rolledLeft(colour ? photo : grey, int(8 * i));
    ImageFrame f;
    f.source = colour ? kColourCamera : kMonoCamera;
    f.timestamp = times[i];
    f.index = std::int32_t(i);
    f.image = colour ? bayerMosaic(rolled)
                     : Image::wrap(GRAY8, rolled.cols, rolled.rows, int(rolled.step[0]), rolled.data, true);
    frames.push_back(f);
  }
  return frames;
}

std::string videoPath(const std::string& out, const RecordTrackInfo& track, const std::string& extension) {
  return out + "/" + videoExportName(track, -1, extension);
}

// Seconds from the first frame, as recorded.
std::vector<double> recordedTimes(const std::vector<ImageFrame>& frames) {
  std::vector<double> times;
  for (const ImageFrame& f : frames) times.push_back(double(f.timestamp - frames.front().timestamp) / 1e9);
  return times;
}

std::vector<std::uint8_t> lumaAsGrey(const std::vector<std::uint8_t>& picture, int width, int height) {
  std::vector<std::uint8_t> grey(std::size_t(width) * std::size_t(height));
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = fullRangeGrey(picture[i]);
  return grey;
}

// Odd sizes, so the encoder's slices (one per processor or more) do not
// split the picture evenly.
TEST(VideoExport, MkvOfAGreyTakeHoldsTheRecordedPixelsByteForByte) {
  const std::vector<ImageFrame> frames = photoFrames(331, 203, false, steadyTimes(30));
  const RecordTrackInfo track = writeTrack("Lab run", frames);
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({track}, "MKV", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.progress, 30);
  EXPECT_EQ(run.filesWritten, 1);
  // One file per track, named like the folder an image export fills.
  EXPECT_EQ(filesBelow(out), std::vector<std::string>{"Lab_run-" + track.take_uid.toString() + "/Lab_run-images-pano.mkv"});
  const std::string file = videoPath(out, track, ".mkv");

  const DecodedVideo video = decodeVideo(file);
  EXPECT_EQ(video.codec, "ffv1");
  EXPECT_EQ(video.pixelFormat, "gray");
  EXPECT_EQ(video.width, 331);
  EXPECT_EQ(video.height, 203);
  ASSERT_EQ(video.pictures.size(), frames.size());
  std::vector<std::uint8_t> recorded;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::vector<std::uint8_t> pixels = packedPixels(frames[i].image);
    EXPECT_TRUE(video.pictures[i] == pixels) << "libavcodec, picture " << i;
    recorded.insert(recorded.end(), pixels.begin(), pixels.end());
    EXPECT_NEAR(video.times[i], recordedTimes(frames)[i], 0.001) << i;  // Matroska keeps milliseconds
  }
  EXPECT_TRUE(ffmpegRawPixels(file, "gray") == recorded) << "ffmpeg's decoding differs";
  const auto facts = probeVideo(file);
  EXPECT_EQ(facts.at("codec_name"), "ffv1");
  EXPECT_EQ(facts.at("pix_fmt"), "gray");
  EXPECT_EQ(facts.at("nb_read_frames"), "30");
}

TEST(VideoExport, Mp4OfAGreyTakeIsCloseToTheRecordingAndLastsAsLong) {
  const std::vector<ImageFrame> frames = photoFrames(480, 160, false, steadyTimes(60));
  const RecordTrackInfo track = writeTrack("Lab run", frames);
  const std::string out = testHome() + "/out";
  const ExportRun run = exportTracks({track}, "MP4", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.filesWritten, 1);
  const std::string file = videoPath(out, track, ".mp4");

  const DecodedVideo video = decodeVideo(file);
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.pixelFormat, "yuv420p");
  ASSERT_EQ(video.pictures.size(), frames.size());
  double worst = 1000;
  for (std::size_t i = 0; i < frames.size(); ++i)
    worst = std::min(worst, psnrOf(lumaAsGrey(video.pictures[i], 480, 160), packedPixels(frames[i].image)));
  EXPECT_GE(worst, 40.0) << "dB, the worst picture";
  RecordProperty("worst_psnr_db", std::to_string(worst));

  // The take lasts from its first frame to the end of its last: 60 frames.
  const double take = 60.0 * kFrameNanos / 1e9, frame = kFrameNanos / 1e9;
  const auto facts = probeVideo(file);
  EXPECT_EQ(facts.at("nb_read_frames"), "60");
  EXPECT_NEAR(std::stod(facts.at("duration")), take, frame);
  EXPECT_NEAR(video.duration, take, frame);
}

// Dropped frames leave a gap in the timestamps: the video keeps it, so it
// plays at the speed it was recorded.
TEST(VideoExport, GapsInTheTimestampsStayInThePresentationTimes) {
  std::vector<std::int64_t> times = steadyTimes(20);
  for (int i = 0; i < 10; ++i) times.push_back(kStart + 500000000 + (20 + i) * kFrameNanos);  // half a second lost
  const std::vector<ImageFrame> frames = photoFrames(160, 120, false, times);
  const std::vector<double> recorded = recordedTimes(frames);
  for (const char* format : {"MP4", "MKV"}) {
    const RecordTrackInfo track = writeTrack(std::string("Gap ") + format, frames);
    const std::string out = testHome() + "/" + format;
    ASSERT_TRUE(exportTracks({track}, format, out).finished) << format;
    const std::string file = videoPath(out, track, std::string(".") + (format == std::string("MP4") ? "mp4" : "mkv"));
    const std::vector<double> probed = probeFrameTimes(file);
    const DecodedVideo video = decodeVideo(file);
    ASSERT_EQ(probed.size(), recorded.size()) << format;
    ASSERT_EQ(video.times.size(), recorded.size()) << format;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
      EXPECT_NEAR(probed[i] - probed[0], recorded[i], 0.001) << format << " ffprobe, frame " << i;
      EXPECT_NEAR(video.times[i] - video.times[0], recorded[i], 0.001) << format << " libavcodec, frame " << i;
    }
  }
}

// With colour asked for, a colour camera's mosaics become the display's
// picture: FFV1 keeps the CPU stage's RGB exactly, H.264 comes close.
TEST(VideoExport, ColourTakesBecomeColourVideos) {
  const std::vector<ImageFrame> frames = photoFrames(320, 200, true, steadyTimes(12));
  RecordExportParams params;
  putExportColorParams(params, ColorParams{});
  CPUColorProc stage;
  std::vector<std::vector<std::uint8_t>> expected;  // packed RGB
  for (const ImageFrame& f : frames) expected.push_back(packedPixels(stage.process(f.image, ColorParams{})));

  const RecordTrackInfo lossless = writeTrack("Colour mkv", frames);
  const std::string mkvOut = testHome() + "/mkv";
  ASSERT_TRUE(exportTracks({lossless}, "MKV", mkvOut, params).finished);
  const std::string mkv = videoPath(mkvOut, lossless, ".mkv");
  const DecodedVideo packed = decodeVideo(mkv);
  EXPECT_EQ(packed.pixelFormat, "bgr0");
  ASSERT_EQ(packed.pictures.size(), frames.size());
  const std::vector<std::uint8_t> rgb = ffmpegRawPixels(mkv, "rgb24");
  ASSERT_EQ(rgb.size(), expected.size() * expected[0].size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::vector<std::uint8_t>& want = expected[i];
    const std::vector<std::uint8_t>& got = packed.pictures[i];  // B, G, R, unused
    bool same = got.size() == want.size() / 3 * 4;
    for (std::size_t p = 0; p < want.size() / 3 && same; ++p)
      same = got[p * 4] == want[p * 3 + 2] && got[p * 4 + 1] == want[p * 3 + 1] && got[p * 4 + 2] == want[p * 3];
    EXPECT_TRUE(same) << "libavcodec, picture " << i;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), rgb.begin() + std::ptrdiff_t(i * want.size())))
        << "ffmpeg, picture " << i;
  }

  const RecordTrackInfo lossy = writeTrack("Colour mp4", frames);
  const std::string mp4Out = testHome() + "/mp4";
  ASSERT_TRUE(exportTracks({lossy}, "MP4", mp4Out, params).finished);
  const std::vector<std::uint8_t> shown = ffmpegRawPixels(videoPath(mp4Out, lossy, ".mp4"), "rgb24");
  ASSERT_EQ(shown.size(), rgb.size());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::vector<std::uint8_t> picture(shown.begin() + std::ptrdiff_t(i * expected[i].size()),
                                            shown.begin() + std::ptrdiff_t((i + 1) * expected[i].size()));
    // 4:2:0 keeps a quarter of the colour resolution: about 30 dB on this
    // detailed picture, against about 12 dB for grey or a wrong channel order.
    EXPECT_GE(psnrOf(picture, expected[i]), 28.0) << "dB, picture " << i;
  }
}

TEST(VideoExport, OddSizesRepeatTheirLastRowAndColumnForH264) {
  const std::vector<ImageFrame> frames = photoFrames(161, 99, false, steadyTimes(3));
  const RecordTrackInfo track = writeTrack("Odd", frames);
  const std::string out = testHome() + "/out";
  ASSERT_TRUE(exportTracks({track}, "MP4", out).finished);
  const DecodedVideo video = decodeVideo(videoPath(out, track, ".mp4"));
  EXPECT_EQ(video.width, 162);
  EXPECT_EQ(video.height, 100);
  ASSERT_EQ(video.pictures.size(), 3u);
  // The recorded part, cut out of the decoded luma, in its place (a picture
  // moved by one pixel would be far off).
  std::vector<std::uint8_t> inner;
  for (int y = 0; y < 99; ++y)
    for (int x = 0; x < 161; ++x) inner.push_back(fullRangeGrey(video.pictures[0][std::size_t(y) * 162 + x]));
  EXPECT_GE(psnrOf(inner, packedPixels(frames[0].image)), 35.0);
}

// Dropping the run half way (the dialog's Cancel) stops the encoder and
// removes the partial file: nothing is left under the output directory.
TEST(VideoExport, CancellingLeavesNoFile) {
  const std::vector<ImageFrame> frames = photoFrames(320, 240, false, steadyTimes(300));
  const RecordTrackInfo track = writeTrack("Cancelled", frames);
  const std::string out = testHome() + "/out";
  auto target = std::make_shared<RecordExportTarget>(out);
  auto driver = std::make_unique<RecordExportDriver>(std::vector<RecordTrackInfo>{track}, "MP4", target);
  // The partial file (a hidden temporary beside the video) is being written.
  ASSERT_TRUE(tickUntil([&] {
    return !filesBelow(out).empty() && driver->progress().isReady() && driver->progress().value() >= 40;
  }, 60000));
  ASSERT_FALSE(driver->finished().value()) << "the run ended before it could be cancelled";
  driver.reset();
  target.reset();
  EXPECT_EQ(filesBelow(out), std::vector<std::string>{});
}

// A file that cannot be made is one failure of the run, reported with its
// reason; it stops the run, no video appears, and the run ends.
TEST(VideoExport, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  const std::vector<ImageFrame> frames = photoFrames(64, 48, false, steadyTimes(5));
  const RecordTrackInfo track = writeTrack("Blocked", frames);
  const std::string out = testHome() + "/out";
  std::filesystem::create_directories(videoPath(out, track, ".mkv"));  // where the video goes
  LogCapture log;
  const ExportRun run = exportTracks({track}, "MKV", out);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.filesWritten, 0);
  EXPECT_EQ(run.failures, 1);
  EXPECT_NE(log.text().find("failed to write " + videoPath(out, track, ".mkv") + ": Is a directory"),
            std::string::npos)
      << log.text();
  EXPECT_EQ(filesBelow(out), std::vector<std::string>{}) << "the partial file is gone";
}

}  // namespace
