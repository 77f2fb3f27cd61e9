#include "core/export/image_encode.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/codecs/image_codecs.h"
#include "core/image/plane_memory.h"

std::string imageExportExtension(const std::string& format) {
  if (format == "PNG") return ".png";
  if (format == "JPG") return ".jpg";
  return std::string();
}

namespace {

// A file's bytes in a block of the plane pool. The block has the size of
// the picture's pixels, so every file of a take comes from the same size
// class however well its frame compressed, and blocks that come back are
// used again without new pages.
class RecordExportBuffer_plane : public RecordExportBuffer {
 public:
  RecordExportBuffer_plane(const std::vector<unsigned char>& bytes, std::size_t blockBytes)
      : block_(allocatePlane(std::max(blockBytes, bytes.size()))), size_(std::int32_t(bytes.size())) {
    if (!bytes.empty()) std::memcpy(block_.get(), bytes.data(), bytes.size());
  }
  const std::uint8_t* data() const override { return block_.get(); }
  std::int32_t size() const override { return size_; }

 private:
  PlaneBlock block_;
  std::int32_t size_;
};

}  // namespace

EncodeResult encodeImage(const std::string& format, Image image) {
  // Per encoding thread, kept from frame to frame: the colour picture in the
  // encoders' channel order and the file as the encoder writes it. Fresh
  // ones cost new pages on every frame, whose first touch took longer than
  // the conversion and the copy out.
  thread_local cv::Mat bgr;
  thread_local std::vector<unsigned char> bytes;
  EncodeResult result;
  try {
    const LocalImageStorage* local = image.local();
    if (!local) throw std::invalid_argument("no image");
    const int type = local->format() == GRAY8 ? CV_8UC1 : local->format() == RGB24 ? CV_8UC3 : -1;
    if (type < 0) return result;
    // Over the image's own rows: no copy for grey pictures.
    cv::Mat pixels(local->height(), local->width(), type, local->plane(0), std::size_t(local->stride(0)));
    if (type == CV_8UC3) cv::cvtColor(pixels, bgr, cv::COLOR_RGB2BGR);
    // Room for the raw pixels up front: the encoders append in small pieces,
    // and growing the vector step by step copied (and zero-filled) the file
    // several times over.
    const std::size_t pixelBytes = std::size_t(local->height()) * std::size_t(local->stride(0)) + 1024;
    bytes.clear();
    bytes.reserve(pixelBytes);
    if (imencodeOnDemand(imageExportExtension(format), type == CV_8UC3 ? bgr : pixels, bytes)) {
      result.buffer = std::make_shared<RecordExportBuffer_plane>(bytes, pixelBytes);
      return result;
    }
  } catch (const std::exception&) {
    // cv::Exception for sizes the encoder refuses (an empty picture); an
    // image without pixels, or one that could not be made local; bad_alloc.
  }
  result.failed = true;
  return result;
}
