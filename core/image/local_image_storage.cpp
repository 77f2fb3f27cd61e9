/*
 * Builds CPU-memory storages three ways: allocating one plane through allocatePlane (optionally
 * filled from a caller buffer), wrapping a caller buffer, or adopting up to three ready-made
 * planes. owns_ alone decides whether the destructor hands the planes to freePlane.
 */
#include "core/image/local_image_storage.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/image/plane_memory.h"

namespace {

void checkSize(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0)
    throw std::invalid_argument("image: negative size " + std::to_string(width) + " x " + std::to_string(height));
}

}  // namespace

LocalImageStorage::LocalImageStorage() : ImageStorage(kLocalStorageKind) {}

LocalImageStorage::LocalImageStorage(ImageFormat format, std::int32_t width, std::int32_t height,
                                     std::int32_t stride, std::uint8_t* source, bool copy)
    : ImageStorage(kLocalStorageKind), format_(format), width_(width), height_(height) {
  checkSize(width, height);
  // Computed even when a stride is given, because defaultStride also rejects a width whose row
  // exceeds 32 bits.
  const std::int32_t minStride = defaultStride(format, width);
  if (stride == 0) stride = minStride;
  // A given stride may be below the default but not below the packed row; RGB24 at width 10
  // accepts 30 and up, while the default is 32.
  if (stride < 0 || std::int64_t(stride) < std::int64_t(width) * bytesPerPixel(format))
    throw std::invalid_argument("image: stride " + std::to_string(stride) + " too small for " +
                                std::to_string(width) + " pixels");
  strides_[0] = stride;
  // Both factors are non-negative here, and multiplying in size_t keeps the product from
  // overflowing 32 bits.
  const std::size_t bytes = std::size_t(height) * std::size_t(stride);
  if (source && !copy) {
    owns_ = false;
    planes_[0] = source;
    return;
  }
  planes_[0] = allocatePlane(bytes);
  // Copies height x stride bytes, so source must hold the padded rows; skipped for 0 bytes, where
  // the plane is null.
  if (source && bytes) std::memcpy(planes_[0], source, bytes);
}

LocalImageStorage::LocalImageStorage(bool owns, ImageFormat format, std::int32_t width, std::int32_t height,
                                     int planeCount, std::uint8_t* const* planes, const std::int32_t* strides,
                                     const ImageRegions& regions)
    : ImageStorage(kLocalStorageKind), owns_(owns), format_(format), width_(width), height_(height),
      regions_(regions) {
  checkSize(width, height);
  if (planeCount < 0 || planeCount > 3)
    throw std::invalid_argument("image: " + std::to_string(planeCount) + " planes");
  for (int i = 0; i < planeCount; ++i) {
    planes_[i] = planes[i];
    strides_[i] = strides[i];
  }
}

LocalImageStorage::~LocalImageStorage() {
  if (!owns_) return;
  // Planes the storage lacks are null, which freePlane ignores.
  for (std::uint8_t* p : planes_) freePlane(p);
}

void LocalImageStorage::setPlane(int i, std::uint8_t* data, std::int32_t stride) {
  if (!validPlane(i)) throw std::out_of_range("image: plane " + std::to_string(i));
  planes_[i] = data;
  strides_[i] = stride;
}
