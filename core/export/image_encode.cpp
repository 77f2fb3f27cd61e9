#include "core/export/image_encode.h"

#include <exception>
#include <stdexcept>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/codecs/image_codecs.h"

std::string imageExportExtension(const std::string& format) {
  if (format == "PNG") return ".png";
  if (format == "JPG") return ".jpg";
  return std::string();
}

EncodeResult encodeImage(const std::string& format, Image image) {
  EncodeResult result;
  try {
    const LocalImageStorage* local = image.local();
    if (!local) throw std::invalid_argument("no image");
    const int type = local->format() == GRAY8 ? CV_8UC1 : local->format() == RGB24 ? CV_8UC3 : -1;
    if (type < 0) return result;
    // Over the image's own rows: no copy for grey pictures.
    cv::Mat pixels(local->height(), local->width(), type, local->plane(0), std::size_t(local->stride(0)));
    cv::Mat bgr;
    if (type == CV_8UC3) cv::cvtColor(pixels, bgr, cv::COLOR_RGB2BGR);
    // Room for the raw pixels up front: the encoders append in small pieces,
    // and growing the vector step by step copied (and zero-filled) the file
    // several times over.
    std::vector<unsigned char> bytes;
    bytes.reserve(std::size_t(local->height()) * std::size_t(local->stride(0)) + 1024);
    if (imencodeOnDemand(imageExportExtension(format), type == CV_8UC3 ? bgr : pixels, bytes)) {
      result.buffer = std::make_shared<RecordExportBuffer_vector_uchar>(std::move(bytes));
      return result;
    }
  } catch (const std::exception&) {
    // cv::Exception for sizes the encoder refuses (an empty picture); an
    // image without pixels, or one that could not be made local.
  }
  result.failed = true;
  return result;
}
