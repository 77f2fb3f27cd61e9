#pragma once
// Reading exported videos back in the tests: with libavcodec (decoding every
// picture), and with FFmpeg's own programs as readers that share nothing with
// the exporter's code (ffprobe for the stream's facts, ffmpeg for the raw
// pixels).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DecodedVideo {
  std::string codec;        // "h264", "ffv1"; empty when the file could not be read
  std::string pixelFormat;  // "gray", "yuv420p", "bgr0"
  int width = 0, height = 0;
  double duration = 0;  // the container's, seconds
  std::vector<double> times;  // each picture's presentation time, seconds, in display order
  // Each picture's planes without row padding, one after the other.
  std::vector<std::vector<std::uint8_t>> pictures;
};

DecodedVideo decodeVideo(const std::string& path);

// ffprobe's facts of the first video stream, counting its frames:
// codec_name, pix_fmt, width, height, nb_read_frames and the format's
// duration.
std::map<std::string, std::string> probeVideo(const std::string& path);
// ffprobe's presentation times of every frame, seconds.
std::vector<double> probeFrameTimes(const std::string& path);
// Every picture as ffmpeg decodes it, converted to `pixelFormat` ("gray",
// "rgb24"), one after the other (none repeated to fill gaps in time).
std::vector<std::uint8_t> ffmpegRawPixels(const std::string& path, const std::string& pixelFormat);

// Limited-range luma back to full-range grey, as a player shows it.
std::uint8_t fullRangeGrey(std::uint8_t luma);
// PSNR in dB of two byte runs of one length (infinity when equal).
double psnrOf(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);
