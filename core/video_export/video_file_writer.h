#pragma once
// One video file, encoded and written as its pictures come: libavcodec
// encodes, libavformat muxes, libswscale brings each picture to the encoder's
// pixel format. The muxer writes through a descriptor of our own (opened
// without following links), under a temporary name beside the final one
// (export_temporary.h); the
// file gets its final name only when it is complete, so that name never
// holds a partial video.
//
// Presentation times are the pictures' own, so gaps in a recording stay gaps
// in the video; each picture is held back until the next one arrives, which
// gives it its true duration (the last one lasts as long as the one before).
// Not thread-safe: one thread uses it (an exporter's encoder thread).

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/image/image.h"
#include "core/video_export/video_formats.h"

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class VideoWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class VideoFileWriter {
 public:
  // Picture times are in microseconds; the time given to a single-picture
  // video and to the last picture when nothing else tells.
  static constexpr std::int64_t kNominalFrameMicros = 16667;

  // Nothing is opened before the first picture, which fixes the video's size
  // and pixel format (later pictures of another size are scaled to it).
  VideoFileWriter(std::string path, const VideoFormat& format, int crf);
  // Unless finished, removes the partial file.
  ~VideoFileWriter();
  VideoFileWriter(const VideoFileWriter&) = delete;
  VideoFileWriter& operator=(const VideoFileWriter&) = delete;

  // Adds a picture shown `micros` after the start (a time not after the
  // previous picture's becomes one microsecond after it). GRAY8, RGB24,
  // RGBA32 and YUV420 pictures are taken. Throws VideoWriteError.
  void write(Image image, std::int64_t micros);
  // Encodes what is held back, completes the file and gives it its final
  // name. A writer that was given no picture writes no file. Throws
  // VideoWriteError.
  void finish();

  const std::string& path() const { return path_; }
  const std::string& partialPath() const { return partial_; }
  std::int64_t pictures() const { return pictures_; }
  // The video's size (even for H.264: an odd last row or column is repeated).
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Sink;

  void open(const Image& first);
  // A new encoder for the video's size and `pixels` (an AVPixelFormat); FFV1
  // with `ownSlices` gets a slice count of ours. libavcodec's result.
  int openEncoder(const AVCodec* codec, int pixels, bool ownSlices);
  void encodeHeld(std::int64_t duration);
  void fill(Image image);
  void drain();
  // Frees the FFmpeg objects and closes the descriptor.
  void close();
  [[noreturn]] void fail(const std::string& what, int averror);

  std::string path_;
  std::string partial_;
  const VideoFormat& format_;
  int crf_;
  int width_ = 0, height_ = 0;                // the video's
  int pictureWidth_ = 0, pictureHeight_ = 0;  // the first picture's
  std::unique_ptr<Sink> sink_;
  AVFormatContext* muxer_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  bool finished_ = false;
  Image held_;  // the picture waiting for the next one's time
  std::int64_t heldMicros_ = -1;
  std::int64_t lastDuration_ = kNominalFrameMicros;
  std::map<std::int64_t, std::int64_t> durations_;  // by presentation time, until its packet is out
  std::int64_t pictures_ = 0;
};
