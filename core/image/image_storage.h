#pragma once
// Where an image's pixels live. The kind names the place: "local" (CPU
// memory), "gltex" (GL textures) or "clbuf" (OpenCL images); converters
// between kinds are looked up by these names.

#include <string>
#include <utility>

#include "core/image/image_format.h"

inline constexpr const char kLocalStorageKind[] = "local";
inline constexpr const char kGLTextureStorageKind[] = "gltex";
inline constexpr const char kCLBufferStorageKind[] = "clbuf";

// Not synchronised: one thread writes the pixels, others read them only after
// receiving the image through a future, queue or completion.
class ImageStorage {
 public:
  explicit ImageStorage(std::string kind) : kind_(std::move(kind)) {}
  ImageStorage(const ImageStorage&) = delete;
  ImageStorage& operator=(const ImageStorage&) = delete;
  virtual ~ImageStorage() = default;

  virtual ImageFormat format() const = 0;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  virtual ImageRegions& regions() = 0;
  virtual const ImageRegions& regions() const = 0;

  const std::string& kind() const { return kind_; }

 private:
  const std::string kind_;
};
