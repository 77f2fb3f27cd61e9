#pragma once
// The shared image handle. Copies share one storage; the count is atomic, so
// handles may be copied and released on any thread. Operations that replace
// the storage (local, reshape) change this handle only and must not race with
// another use of the same handle object.

#include <cstdint>
#include <memory>

#include "core/image/image_format.h"
#include "core/image/image_storage.h"
#include "core/image/local_image_storage.h"

class Image {
 public:
  // Empty: no storage.
  Image() = default;
  // Takes the storage (a std::unique_ptr converts); shares it when shared.
  explicit Image(std::shared_ptr<ImageStorage> storage) : storage_(std::move(storage)) {}

  // New owning local image, contents undefined; a stride of 0 means the
  // default. Throw std::invalid_argument for bad sizes (see LocalImageStorage).
  static Image create(ImageFormat format, std::int32_t width, std::int32_t height,
                      const ImageRegions& regions = {});
  static Image create(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride,
                      const ImageRegions& regions = {});
  // A local image over `data`: copied and owned with `copy`, else borrowed
  // (the memory must outlive every handle and is never freed by the image).
  static Image wrap(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride,
                    std::uint8_t* data, bool copy);

  // Makes this image local, then returns an independent owning copy with the
  // same format, size, strides and regions. Empty for an empty image.
  Image clone();
  // Keeps the storage when format, size and regions already match; otherwise
  // installs a fresh owning local storage (default stride, contents undefined).
  void reshape(ImageFormat format, std::int32_t width, std::int32_t height, const ImageRegions& regions = {});
  // A borrowing image of a rectangle of plane 0 with this image's format and
  // stride and no regions. This image's storage must outlive the view.
  // Throws std::out_of_range when the rectangle leaves the image and
  // std::logic_error for an empty image.
  Image view(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

  // The local storage, converting through the storage-converter registry
  // first when the pixels live elsewhere; the converted storage replaces the
  // old one in this handle. Null for an empty image. Throws
  // std::runtime_error when no converter to "local" exists or it fails.
  LocalImageStorage* local();
  // local(), then plane i's pointer or stride (null and 0 when absent).
  std::uint8_t* plane(int i);
  std::int32_t stride(int i);

  // Forwarded to the storage whatever its kind; an empty image reports
  // format 0, size 0 x 0 and no regions.
  ImageFormat format() const { return storage_ ? storage_->format() : ImageFormat(0); }
  std::int32_t width() const { return storage_ ? storage_->width() : 0; }
  std::int32_t height() const { return storage_ ? storage_->height() : 0; }
  const ImageRegions& regions() const;
  // Throws std::logic_error for an empty image.
  void setRegions(const ImageRegions& regions);
  int bytesPerPixel() const { return ::bytesPerPixel(format()); }

  bool empty() const { return !storage_; }
  ImageStorage* storage() const { return storage_.get(); }
  const std::shared_ptr<ImageStorage>& sharedStorage() const { return storage_; }
  // Handles that share one storage.
  long useCount() const { return storage_.use_count(); }

  // Identity: the same storage (or both empty).
  bool operator==(const Image& o) const { return storage_ == o.storage_; }
  bool operator!=(const Image& o) const { return storage_ != o.storage_; }

 private:
  std::shared_ptr<ImageStorage> storage_;
};
