/*
 * Reads exported videos back two ways: decodeVideo opens the file with libavformat, decodes its
 * best video stream with libavcodec and keeps each picture's planes and presentation time, while
 * probeVideo, probeFrameTimes and ffmpegRawPixels run ffprobe or ffmpeg through commandOutput with
 * the path shell-quoted and parse their text or raw output. fullRangeGrey and psnrOf turn decoded
 * pictures into numbers the tests compare with the recorded frames.
 */
#include "tests/core/video_export/video_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "tests/core/export/export_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Single quotes keep the shell from reading anything in the path; each quote inside becomes '\''
// (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Copies each plane row by row, taking only the bytes av_image_get_linesize gives and dropping the
// decoder's padding up to linesize. For yuv420p at 480 x 160 that is 160 rows of 480 luma bytes,
// then two chroma planes of 80 rows of 240, 115200 bytes in all.
void appendPlanes(const AVFrame* frame, std::vector<std::uint8_t>& out) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
  for (int p = 0; p < 4 && frame->data[p]; ++p) {
    const bool chroma = p == 1 || p == 2;  // of planar RGB too, whose shifts are 0
    // The ceiling shift keeps an odd height's last chroma row: 99 rows with log2_chroma_h 1 give
    // 50.
    const int h = chroma ? AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h) : frame->height;
    const int bytes = av_image_get_linesize(AVPixelFormat(frame->format), frame->width, p);
    for (int y = 0; y < h; ++y) {
      const std::uint8_t* row = frame->data[p] + std::ptrdiff_t(y) * frame->linesize[p];
      out.insert(out.end(), row, row + bytes);
    }
  }
}

}  // namespace

// On an unreadable file, no video stream or a decoder that will not open, the result keeps its
// empty codec and no pictures.
DecodedVideo decodeVideo(const std::string& path) {
  DecodedVideo video;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return video;
  const AVCodec* codec = nullptr;
  const int stream = avformat_find_stream_info(format, nullptr) >= 0
                         ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
                         : -1;
  AVCodecContext* decoder = stream >= 0 ? avcodec_alloc_context3(codec) : nullptr;
  if (decoder && avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) >= 0 &&
      avcodec_open2(decoder, codec, nullptr) >= 0) {
    video.codec = codec->name;
    video.width = decoder->width;
    video.height = decoder->height;
    // The container's duration is in AV_TIME_BASE units (microseconds); an unknown or zero
    // duration leaves 0.
    video.duration = format->duration > 0 ? double(format->duration) / AV_TIME_BASE : 0;
    const AVRational base = format->streams[stream]->time_base;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every picture the decoder has ready, stopping when it needs more input or has reached
    // the end; times come from best_effort_timestamp in the stream's time base.
    auto receive = [&] {
      while (avcodec_receive_frame(decoder, frame) >= 0) {
        video.pixelFormat = av_get_pix_fmt_name(AVPixelFormat(frame->format));
        video.times.push_back(double(frame->best_effort_timestamp) * av_q2d(base));
        video.pictures.emplace_back();
        appendPlanes(frame, video.pictures.back());
        av_frame_unref(frame);
      }
    };
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) >= 0) receive();
      av_packet_unref(packet);
    }
    // A null packet puts the decoder into draining, so the pictures it still holds come out in the
    // last receive; without it the final pictures of the file would be missing.
    avcodec_send_packet(decoder, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return video;
}

// -count_frames makes ffprobe decode the stream so nb_read_frames is a real count; each key=value
// line is split at its first '=', and lines without one are skipped.
std::map<std::string, std::string> probeVideo(const std::string& path) {
  const std::string text = commandOutput(
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration -of default=noprint_wrappers=1 " +
      quoted(path));
  std::map<std::string, std::string> facts;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return facts;
}

std::vector<double> probeFrameTimes(const std::string& path) {
  const std::string text = commandOutput("ffprobe -v error -select_streams v:0 -show_entries frame=pts_time -of csv=p=0 " +
                                         quoted(path));
  std::vector<double> times;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) times.push_back(std::stod(line));
  // Sorted, so the tests can compare the times by index against the recorded ones whatever order
  // ffprobe prints them in.
  std::sort(times.begin(), times.end());
  return times;
}

std::vector<std::uint8_t> ffmpegRawPixels(const std::string& path, const std::string& pixelFormat) {
  const std::string bytes =
      commandOutput("ffmpeg -v error -i " + quoted(path) + " -fps_mode passthrough -f rawvideo -pix_fmt " + pixelFormat + " -");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// Maps the limited range 16..235 onto 0..255: 16 gives 0, 235 gives 255, 126 gives round(110 x 255
// / 219) = 128; values outside the range are clamped.
std::uint8_t fullRangeGrey(std::uint8_t luma) {
  return std::uint8_t(std::clamp(int(std::lround((int(luma) - 16) * 255.0 / 219.0)), 0, 255));
}

// Runs of different lengths, or empty runs, give 0 dB, which fails any lower bound a test sets.
// With every byte off by one the mean squared error is 1, giving 10 log10(65025), about 48.1 dB.
double psnrOf(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}
