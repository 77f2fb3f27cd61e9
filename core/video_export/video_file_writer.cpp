#include "core/video_export/video_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "core/export/export_temporary.h"

namespace {

constexpr AVRational kMicros{1, 1000000};
// The rate the camera delivers: a rate-control hint for the encoder only.
constexpr AVRational kNominalRate{60, 1};
// H.264: a key picture every two seconds, so players seek quickly.
constexpr int kKeyInterval = 120;
// Pixels from which FFV1 gets a slice count of ours.
constexpr std::int64_t kOwnSlicesFrom = 128 * 128;
// Bytes the muxer gathers before each write.
constexpr int kIoBufferBytes = 1 << 20;

std::string avError(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

AVPixelFormat pictureFormat(ImageFormat format) {
  switch (format) {
    case GRAY8: return AV_PIX_FMT_GRAY8;
    case RGB24: return AV_PIX_FMT_RGB24;
    case RGBA32: return AV_PIX_FMT_RGBA;
    case YUV420: return AV_PIX_FMT_YUV420P;
    default: return AV_PIX_FMT_NONE;
  }
}

// What the encoder takes: 4:2:0 for H.264; for FFV1 the pictures' own
// levels, grey as grey and colour as 8-bit RGB (FFV1's "bgr0"), so nothing
// is lost.
AVPixelFormat videoFormat(const VideoFormat& format, ImageFormat first) {
  if (!format.lossless) return AV_PIX_FMT_YUV420P;
  if (first == GRAY8) return AV_PIX_FMT_GRAY8;
  if (first == YUV420) return AV_PIX_FMT_YUV420P;
  return AV_PIX_FMT_BGR0;
}

// FFV1 slices are coded independently, each on a thread of the encoder's
// own: at least two per processor, so a thread that finishes early finds
// another slice, and at least four (the encoder's own default). FFV1 3 takes
// only grids of v rows by h columns with v <= h < 2v: the smallest such
// count at or above that.
int ffv1Slices(int processors) {
  const int wanted = std::max(4, 2 * processors);
  for (int rows = 2;; ++rows)
    for (int columns = rows; columns < 2 * rows; ++columns)
      if (rows * columns >= wanted) return rows * columns;
}

// Full-range grey to limited-range luma (16 to 235), rounded: 16 + (219 v +
// 127) / 255, with the division by 255 done as shifts (exact for these
// values), so the loop vectorises.
constexpr std::uint8_t lumaOf(unsigned grey) {
  const unsigned n = grey * 219 + 127;
  return std::uint8_t(16 + ((n + 1 + (n >> 8)) >> 8));
}

constexpr bool lumaExact() {
  for (unsigned v = 0; v < 256; ++v)
    if (lumaOf(v) != 16 + (v * 219 + 127) / 255) return false;
  return true;
}
static_assert(lumaExact(), "the shift form of the division by 255 must be exact");

// Grey pictures into 4:2:0: luma computed, no colour. Several times faster
// than swscale's general path, and grey takes are the common case.
void greyToYuv420(const std::uint8_t* src, int srcStride, int width, int height, AVFrame* frame) {
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* __restrict in = src + std::ptrdiff_t(y) * srcStride;
    std::uint8_t* __restrict out = frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0];
    for (int x = 0; x < width; ++x) out[x] = lumaOf(in[x]);
  }
  for (int plane = 1; plane <= 2; ++plane)
    for (int y = 0; y < (height + 1) / 2; ++y)
      std::memset(frame->data[plane] + std::ptrdiff_t(y) * frame->linesize[plane], 128, std::size_t((width + 1) / 2));
}

}  // namespace

// The muxer's output: positional writes to our descriptor, with the seeks
// the muxers make to fill in sizes and indexes at the end.
struct VideoFileWriter::Sink {
  int fd = -1;
  std::int64_t position = 0;
  std::int64_t size = 0;
  int error = 0;  // errno of the first failed write
  AVIOContext* io = nullptr;

  static int write(void* opaque, std::uint8_t* data, int bytes) {
    Sink* s = static_cast<Sink*>(opaque);
    int done = 0;
    while (done < bytes) {
      const ssize_t n = ::pwrite(s->fd, data + done, std::size_t(bytes - done), off_t(s->position + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        s->error = n < 0 ? errno : EIO;
        return AVERROR(s->error);
      }
      done += int(n);
    }
    s->position += bytes;
    s->size = std::max(s->size, s->position);
    return bytes;
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    Sink* s = static_cast<Sink*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return s->size;
      case SEEK_SET: s->position = offset; break;
      case SEEK_CUR: s->position += offset; break;
      case SEEK_END: s->position = s->size + offset; break;
      default: return AVERROR(EINVAL);
    }
    return s->position;
  }
};

VideoFileWriter::VideoFileWriter(std::string path, const VideoFormat& format, int crf)
    : path_(std::move(path)), format_(format), crf_(std::clamp(crf, 0, kVideoCrfMax)) {
  // The encoders' own chatter (settings, statistics) stays off the error
  // stream; their errors still reach it.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
}

VideoFileWriter::~VideoFileWriter() {
  const bool opened = sink_ != nullptr;
  close();
  if (opened && !finished_ && !partial_.empty()) ::unlink(partial_.c_str());
}

void VideoFileWriter::fail(const std::string& what, int averror) {
  const std::string reason = sink_ && sink_->error ? std::strerror(sink_->error) : avError(averror);
  throw VideoWriteError(what + ": " + reason);
}

int VideoFileWriter::openEncoder(const AVCodec* codec, int pixels, bool ownSlices) {
  avcodec_free_context(&encoder_);
  encoder_ = avcodec_alloc_context3(codec);
  if (!encoder_) throw VideoWriteError("out of memory");
  encoder_->width = width_;
  encoder_->height = height_;
  encoder_->pix_fmt = AVPixelFormat(pixels);
  encoder_->time_base = kMicros;
  encoder_->framerate = kNominalRate;
  encoder_->sample_aspect_ratio = AVRational{1, 1};
  encoder_->thread_count = 0;  // as many as the machine has
  if (format_.lossless) {
    // FFV1 version 3: slices coded in parallel, each with a CRC that
    // decoders check, so a damaged archive names the damaged slice.
    const int processors = std::max(1, av_cpu_count());
    encoder_->level = 3;
    encoder_->gop_size = 1;
    encoder_->thread_count = processors;
    encoder_->thread_type = FF_THREAD_SLICE;
    if (ownSlices) encoder_->slices = ffv1Slices(processors);
    av_opt_set_int(encoder_->priv_data, "slicecrc", 1, 0);
  } else {
    encoder_->gop_size = kKeyInterval;
    // Limited-range BT.601, what players assume; swscale converts to it.
    encoder_->color_range = AVCOL_RANGE_MPEG;
    encoder_->colorspace = AVCOL_SPC_SMPTE170M;
    encoder_->color_primaries = AVCOL_PRI_SMPTE170M;
    encoder_->color_trc = AVCOL_TRC_SMPTE170M;
    av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
    av_opt_set_double(encoder_->priv_data, "crf", double(crf_), 0);
  }
  if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return avcodec_open2(encoder_, codec, nullptr);
}

void VideoFileWriter::open(const Image& first) {
  if (pictureFormat(first.format()) == AV_PIX_FMT_NONE)
    throw VideoWriteError("pictures of format " + std::to_string(int(first.format())) + " cannot go into a video");
  if (first.width() <= 0 || first.height() <= 0) throw VideoWriteError("a picture without pixels");
  width_ = pictureWidth_ = first.width();
  height_ = pictureHeight_ = first.height();
  if (!format_.lossless) {
    // 4:2:0 wants even sizes.
    width_ += width_ & 1;
    height_ += height_ & 1;
  }
  const AVCodec* codec = avcodec_find_encoder_by_name(format_.encoder);
  if (!codec) throw VideoWriteError(std::string("FFmpeg offers no encoder ") + format_.encoder);
  int e = avformat_alloc_output_context2(&muxer_, nullptr, format_.muxer, nullptr);
  if (e < 0) fail(std::string("FFmpeg cannot write ") + format_.muxer, e);

  const AVPixelFormat pixels = videoFormat(format_, first.format());
  // Small pictures encode quickly as they are; a size that the slice grid
  // does not fit takes the encoder's own count.
  const bool ownSlices = format_.lossless && std::int64_t(width_) * height_ >= kOwnSlicesFrom;
  e = openEncoder(codec, pixels, ownSlices);
  if (e < 0 && ownSlices) e = openEncoder(codec, pixels, false);
  if (e < 0) fail(std::string("cannot open the encoder ") + format_.encoder, e);

  stream_ = avformat_new_stream(muxer_, nullptr);
  if (!stream_) throw VideoWriteError("out of memory");
  stream_->time_base = kMicros;
  stream_->sample_aspect_ratio = encoder_->sample_aspect_ratio;
  e = avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (e < 0) fail("cannot describe the video stream", e);

  sink_ = std::make_unique<Sink>();
  // A new file of its own, never through a link planted in the output
  // directory, locked while this process writes it.
  sink_->fd = makeExportTemporary(path_, partial_);
  if (sink_->fd < 0) {
    const int error = errno;
    partial_.clear();
    throw VideoWriteError("failed to write " + path_ + ": " + std::strerror(error));
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (buffer) sink_->io = avio_alloc_context(buffer, kIoBufferBytes, 1, sink_.get(), nullptr, &Sink::write, &Sink::seek);
  if (!sink_->io) {
    av_free(buffer);
    throw VideoWriteError("out of memory");
  }
  muxer_->pb = sink_->io;
  muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;
  e = avformat_write_header(muxer_, nullptr);
  if (e < 0) fail("failed to write " + partial_, e);

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) throw VideoWriteError("out of memory");
  frame_->format = encoder_->pix_fmt;
  frame_->width = width_;
  frame_->height = height_;
  e = av_frame_get_buffer(frame_, 0);
  if (e < 0) fail("no memory for a picture", e);
}

void VideoFileWriter::write(Image image, std::int64_t micros) {
  if (finished_) throw VideoWriteError("the video " + path_ + " is already complete");
  if (!encoder_) open(image);
  if (!held_.empty()) {
    if (micros <= heldMicros_) micros = heldMicros_ + 1;
    lastDuration_ = micros - heldMicros_;
    encodeHeld(lastDuration_);
  }
  held_ = std::move(image);
  heldMicros_ = micros;
}

void VideoFileWriter::fill(Image image) {
  int e = av_frame_make_writable(frame_);
  if (e < 0) fail("no memory for a picture", e);
  const AVPixelFormat in = pictureFormat(image.format());
  if (in == AV_PIX_FMT_NONE || image.width() <= 0 || image.height() <= 0)
    throw VideoWriteError("a picture of format " + std::to_string(int(image.format())) + " and size " +
                          std::to_string(image.width()) + " x " + std::to_string(image.height()) +
                          " cannot go into the video");
  const std::uint8_t* src[4] = {};
  int srcStride[4] = {};
  try {
    for (int i = 0; i < planeCount(image.format()); ++i) {
      src[i] = image.plane(i);
      srcStride[i] = image.stride(i);
    }
  } catch (const std::exception& error) {
    throw VideoWriteError(std::string("a picture that cannot be read: ") + error.what());
  }
  const AVPixelFormat out = AVPixelFormat(frame_->format);
  // Every picture takes the first one's size (the video's without its padding).
  const int pw = pictureWidth_, ph = pictureHeight_;
  const bool sameSize = image.width() == pw && image.height() == ph;
  if (in == out && sameSize) {
    av_image_copy(frame_->data, frame_->linesize, src, srcStride, out, pw, ph);
  } else if (in == AV_PIX_FMT_GRAY8 && out == AV_PIX_FMT_YUV420P && sameSize) {
    greyToYuv420(src[0], srcStride[0], pw, ph, frame_);
  } else {
    SwsContext* scaler = sws_getCachedContext(scaler_, image.width(), image.height(), in, pw, ph, out,
                                              SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (!scaler) throw VideoWriteError("FFmpeg cannot convert these pictures");
    if (scaler != scaler_ && out == AV_PIX_FMT_YUV420P && in != AV_PIX_FMT_YUV420P) {
      // Full-range grey and RGB to limited-range BT.601, as the stream says.
      const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
      sws_setColorspaceDetails(scaler, bt601, 1, bt601, 0, 0, 1 << 16, 1 << 16);
    }
    scaler_ = scaler;
    sws_scale(scaler_, src, srcStride, 0, image.height(), frame_->data, frame_->linesize);
  }
  // An odd last column or row is repeated into the even size H.264 wants
  // (the chroma planes already cover it).
  if (width_ > pw)
    for (int y = 0; y < ph; ++y) {
      std::uint8_t* row = frame_->data[0] + y * frame_->linesize[0];
      row[pw] = row[pw - 1];
    }
  if (height_ > ph)
    std::memcpy(frame_->data[0] + ph * frame_->linesize[0], frame_->data[0] + (ph - 1) * frame_->linesize[0],
                std::size_t(width_));
}

void VideoFileWriter::encodeHeld(std::int64_t duration) {
  fill(std::move(held_));
  held_ = Image();
  frame_->pts = heldMicros_;
  durations_[heldMicros_] = duration;
  const int e = avcodec_send_frame(encoder_, frame_);
  if (e < 0) fail("failed to encode a picture of " + path_, e);
  ++pictures_;
  drain();
}

void VideoFileWriter::drain() {
  while (true) {
    int e = avcodec_receive_packet(encoder_, packet_);
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return;
    if (e < 0) fail("failed to encode a picture of " + path_, e);
    // The encoders do not carry durations through; the times are ours.
    auto duration = durations_.find(packet_->pts);
    if (duration != durations_.end()) {
      packet_->duration = duration->second;
      durations_.erase(duration);
    }
    av_packet_rescale_ts(packet_, kMicros, stream_->time_base);
    packet_->stream_index = stream_->index;
    e = av_interleaved_write_frame(muxer_, packet_);
    if (e < 0) fail("failed to write " + partial_, e);
  }
}

void VideoFileWriter::finish() {
  if (finished_) return;
  if (!encoder_) {
    finished_ = true;  // no picture, no file
    return;
  }
  if (!held_.empty()) encodeHeld(lastDuration_);
  int e = avcodec_send_frame(encoder_, nullptr);
  if (e < 0 && e != AVERROR_EOF) fail("failed to encode the end of " + path_, e);
  drain();
  e = av_write_trailer(muxer_);
  if (e < 0) fail("failed to write " + partial_, e);
  avio_flush(sink_->io);
  if (sink_->io->error < 0) fail("failed to write " + partial_, sink_->io->error);
  const int fd = sink_->fd;
  sink_->fd = -1;
  if (::close(fd) != 0) throw VideoWriteError("failed to write " + partial_ + ": " + std::strerror(errno));
  if (::rename(partial_.c_str(), path_.c_str()) != 0)
    throw VideoWriteError("failed to write " + path_ + ": " + std::strerror(errno));
  finished_ = true;
}

void VideoFileWriter::close() {
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&encoder_);
  if (sink_ && sink_->io) {
    av_freep(&sink_->io->buffer);
    avio_context_free(&sink_->io);
  }
  if (muxer_) {
    avformat_free_context(muxer_);  // custom output: the descriptor is ours to close
    muxer_ = nullptr;
  }
  if (sink_ && sink_->fd >= 0) {
    ::close(sink_->fd);
    sink_->fd = -1;
  }
}
