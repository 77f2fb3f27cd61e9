/*
 * Converts a GRAY8 image into a new three-plane YUV420 image in local storage. Luma is copied from
 * the grey plane and keeps its stride, and both chroma planes are filled with 128. Registration
 * with the converter factory happens during static initialisation, through the anonymous-namespace
 * object.
 */
#include "core/image/yuv420_cpu_converter.h"

#include <cstring>
#include <stdexcept>

#include "core/image/plane_memory.h"

namespace {

const ImageConverterFactory_<ImageConverter_GRAY8_to_YUV420> registration(kLocalStorageKind, GRAY8, YUV420);

}  // namespace

Image ImageConverter_GRAY8_to_YUV420::toYUV420(Image gray) {
  if (gray.format() != GRAY8) throw std::invalid_argument("yuv420: the input is not GRAY8");
  const LocalImageStorage* in = gray.local();
  // A null plane is accepted only when the image has no area, so a 0 x N image converts to empty
  // planes.
  if (!in || (!in->plane(0) && in->width() > 0 && in->height() > 0))
    throw std::invalid_argument("yuv420: the input has no pixels");
  const std::int32_t w = in->width();
  const std::int32_t h = in->height();
  const std::size_t stride = std::size_t(in->stride(0));
  // Chroma rows are half the width rounded up to a multiple of 16. For w = 100: 50 + 15 = 65, 65 /
  // 16 = 4, 4 * 16 = 64. Odd widths and heights lose their last column or row, because w / 2 and h
  // / 2 round down.
  const std::int32_t chromaStride = (w / 2 + 15) / 16 * 16;
  const std::size_t chromaBytes = std::size_t(chromaStride) * std::size_t(h / 2);

  PlaneBlock blocks[3] = {PlaneBlock(allocatePlane(stride * std::size_t(h))), PlaneBlock(allocatePlane(chromaBytes)),
                          PlaneBlock(allocatePlane(chromaBytes))};
  // A view's last row ends where its width does: copy no byte past it.
  if (h > 0 && w > 0) std::memcpy(blocks[0].get(), in->plane(0), std::size_t(h - 1) * stride + std::size_t(w));
  // A width or height below 2 gives zero chroma bytes, so there is nothing to fill.
  if (chromaBytes) {
    std::memset(blocks[1].get(), 128, chromaBytes);
    std::memset(blocks[2].get(), 128, chromaBytes);
  }
  std::uint8_t* planes[3] = {blocks[0].get(), blocks[1].get(), blocks[2].get()};
  const std::int32_t strides[3] = {std::int32_t(stride), chromaStride, chromaStride};
  auto out = std::make_shared<LocalImageStorage>(true, YUV420, w, h, 3, planes, strides, in->regions());
  // The blocks hold the planes until the storage exists, so a throw before this point frees them;
  // after it the storage holds them.
  for (PlaneBlock& b : blocks) b.release();
  return Image(std::move(out));
}
