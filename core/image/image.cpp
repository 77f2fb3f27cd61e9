/*
 * Manages the storage behind an Image. create and wrap build a LocalImageStorage, and local
 * converts any other storage kind through the storage-converter registry, then swaps the result
 * into this handle. plane, stride, clone and view all go through local first. reshape replaces the
 * storage only when the layout changes, and view borrows plane 0 memory with the source's stride.
 */
#include "core/image/image.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "core/image/image_log.h"
#include "core/image/image_storage_converter.h"
#include "core/image/plane_memory.h"

namespace {

[[noreturn]] void failLocal(const std::string& message) {
  LUMARO_WARNING(lcImage) << message;
  throw std::runtime_error(message);
}

// Row bytes and row count of plane i; YUV420's chroma planes are half size.
struct PlaneShape {
  std::size_t rowBytes;
  std::size_t rows;
};

PlaneShape planeShape(const LocalImageStorage& s, int i) {
  if (i == 0) return {std::size_t(s.width()) * bytesPerPixel(s.format()), std::size_t(s.height())};
  // Chroma planes use one byte per half-size sample, so a 641 x 481 image gives 320 bytes by 240
  // rows.
  return {std::size_t(s.width() / 2), std::size_t(s.height() / 2)};
}

}  // namespace

Image Image::create(ImageFormat format, std::int32_t width, std::int32_t height, const ImageRegions& regions) {
  return create(format, width, height, 0, regions);
}

Image Image::create(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride,
                    const ImageRegions& regions) {
  auto storage = std::make_unique<LocalImageStorage>(format, width, height, stride);
  storage->regions() = regions;
  return Image(std::move(storage));
}

Image Image::wrap(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride,
                  std::uint8_t* data, bool copy) {
  return Image(std::make_unique<LocalImageStorage>(format, width, height, stride, data, copy));
}

LocalImageStorage* Image::local() {
  if (!storage_) return nullptr;
  const std::string kind = storage_->kind();
  if (kind == kLocalStorageKind) {
    if (auto* l = dynamic_cast<LocalImageStorage*>(storage_.get())) return l;
    failLocal("image: storage of kind local is no local storage");
  }
  // The lookup takes an exact pair of source kind and "local".
  std::unique_ptr<ImageStorageConverter> converter = ImageStorageConverterFactory::lookup(kind, kLocalStorageKind);
  if (!converter) failLocal("image: no storage converter from " + kind + " to local");
  std::unique_ptr<ImageStorage> converted = converter->convert(storage_);
  auto* l = dynamic_cast<LocalImageStorage*>(converted.get());
  if (!l) failLocal("image: storage conversion from " + kind + " to local failed");
  // Only this handle switches to the converted storage; other copies keep sharing the old one.
  storage_ = std::shared_ptr<ImageStorage>(std::move(converted));
  return l;
}

std::uint8_t* Image::plane(int i) {
  LocalImageStorage* l = local();
  return l ? l->plane(i) : nullptr;
}

std::int32_t Image::stride(int i) {
  LocalImageStorage* l = local();
  return l ? l->stride(i) : 0;
}

const ImageRegions& Image::regions() const {
  static const ImageRegions none;
  // An empty image returns a static empty list, so the reference stays valid.
  return storage_ ? storage_->regions() : none;
}

void Image::setRegions(const ImageRegions& regions) {
  if (!storage_) throw std::logic_error("image: regions of an empty image");
  storage_->regions() = regions;
}

Image Image::clone() {
  const LocalImageStorage* src = local();
  if (!src) return Image();
  PlaneBlock blocks[3];
  std::uint8_t* planes[3] = {};
  std::int32_t strides[3] = {};
  int count = 0;
  // Planes are counted up to the first null one, with three at most.
  for (int i = 0; i < 3 && src->plane(i); ++i, ++count) {
    const PlaneShape shape = planeShape(*src, i);
    const std::size_t stride = std::size_t(src->stride(i));
    // Full rows of the source stride are allocated, so the copy keeps every stride unchanged.
    blocks[i].reset(allocatePlane(shape.rows * stride));
    // A view's last row ends before its stride does: copy no byte past it.
    if (shape.rows && shape.rowBytes)
      std::memcpy(blocks[i].get(), src->plane(i), (shape.rows - 1) * stride + shape.rowBytes);
    strides[i] = src->stride(i);
  }
  for (int i = 0; i < count; ++i) planes[i] = blocks[i].get();
  auto copy = std::make_unique<LocalImageStorage>(true, src->format(), src->width(), src->height(), count, planes,
                                                  strides, src->regions());
  // The blocks give up ownership only after the storage is built, so if the constructor throws,
  // they still free their memory.
  for (int i = 0; i < count; ++i) blocks[i].release();
  return Image(std::move(copy));
}

void Image::reshape(ImageFormat format, std::int32_t width, std::int32_t height, const ImageRegions& regions) {
  // Regions take part in the comparison, so changing only the regions also allocates a fresh
  // storage.
  if (storage_ && storage_->format() == format && storage_->width() == width && storage_->height() == height &&
      storage_->regions() == regions)
    return;
  storage_ = create(format, width, height, regions).storage_;
}

Image Image::view(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  LocalImageStorage* src = local();
  if (!src) throw std::logic_error("image: view of an empty image");
  // The sums are widened to 64 bits so that a large x plus width cannot wrap around and pass the
  // bound check.
  if (x < 0 || y < 0 || width < 0 || height < 0 || std::int64_t(x) + width > src->width() ||
      std::int64_t(y) + height > src->height())
    throw std::out_of_range("image: view (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
                            std::to_string(width) + ", " + std::to_string(height) + ") outside " +
                            std::to_string(src->width()) + " x " + std::to_string(src->height()));
  std::uint8_t* base = src->plane(0);
  if (!base) throw std::logic_error("image: view of an image without pixels");
  // For RGB24 with x 3, y 2 and stride 100, the view starts 200 + 9 = 209 bytes into plane 0.
  std::uint8_t* start = base + std::size_t(y) * std::size_t(src->stride(0)) + std::size_t(x) * bytesPerPixel();
  return wrap(src->format(), width, height, src->stride(0), start, false);
}
