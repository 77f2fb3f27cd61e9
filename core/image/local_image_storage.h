#pragma once
// Pixels in CPU memory: up to three planes with their row strides.

#include <array>
#include <cstdint>

#include "core/image/image_storage.h"

class LocalImageStorage : public ImageStorage {
 public:
  // GRAY8, 0 x 0, no planes, owning.
  LocalImageStorage();

  // One plane. A stride of 0 becomes defaultStride(format, width). Without
  // `source` a page-aligned block of height x stride bytes is allocated and
  // owned (contents undefined); with `source` and `copy` the same block is
  // filled from it; with `source` and no `copy` the caller's memory is used
  // and never freed here (it must outlive the storage).
  // Throws std::invalid_argument for a negative size, or a stride below
  // width x bytes per pixel.
  LocalImageStorage(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride = 0,
                    std::uint8_t* source = nullptr, bool copy = false);

  // Takes `planeCount` (0 to 3) pointers and strides as they are; when `owns`
  // is set they must come from allocatePlane and are freed with the storage.
  LocalImageStorage(bool owns, ImageFormat format, std::int32_t width, std::int32_t height, int planeCount,
                    std::uint8_t* const* planes, const std::int32_t* strides, const ImageRegions& regions);

  ~LocalImageStorage() override;

  ImageFormat format() const override { return format_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  ImageRegions& regions() override { return regions_; }
  const ImageRegions& regions() const override { return regions_; }

  bool owns() const { return owns_; }
  // Plane i (0, 1 or 2); null and 0 for planes the storage does not have.
  std::uint8_t* plane(int i) const { return validPlane(i) ? planes_[i] : nullptr; }
  std::int32_t stride(int i) const { return validPlane(i) ? strides_[i] : 0; }

 protected:
  // For storages that receive their planes after construction (GL read-back).
  void setPlane(int i, std::uint8_t* data, std::int32_t stride);

 private:
  static bool validPlane(int i) { return i >= 0 && i < 3; }

  bool owns_ = true;
  ImageFormat format_ = GRAY8;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::array<std::uint8_t*, 3> planes_{};
  std::array<std::int32_t, 3> strides_{};
  ImageRegions regions_;
};
