#pragma once
// One image to the bytes of a PNG or JPEG file, with OpenCV's codecs.
// Any thread; the image must not change while it is encoded.

#include <memory>
#include <string>

#include "core/export/record_export_buffer.h"
#include "core/image/image.h"

// The file extension of an export format: ".png" for "PNG", ".jpg" for
// "JPG", empty for any other name.
std::string imageExportExtension(const std::string& format);

struct EncodeResult {
  std::shared_ptr<const RecordExportBuffer> buffer;  // null: no file for this image
  bool failed = false;  // the encoder refused (formats it does not take are no failure)
};

// GRAY8 is encoded as one channel, RGB24 as three with red and blue swapped
// first, because the encoders read three channels as blue, green, red: the
// file shows the true colours. Other formats yield no buffer. The encoders
// run with their defaults.
EncodeResult encodeImage(const std::string& format, Image image);
