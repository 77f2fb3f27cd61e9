/*
 * Holds the format, size, regions and up to three plane textures of a "gltex" image. The
 * constructor moves each plane handle into planes_, so the storage owns one reference per plane
 * until it is destroyed.
 */
#include "core/gl/gl_texture_storage.h"

#include <utility>

GLTextureImage_ImageStorage::GLTextureImage_ImageStorage(ImageFormat format, std::int32_t width,
                                                         std::int32_t height, const ImageRegions& regions,
                                                         GLTextureImageRef plane0, GLTextureImageRef plane1,
                                                         GLTextureImageRef plane2)
    : ImageStorage(kGLTextureStorageKind),
      format_(format),
      width_(width),
      height_(height),
      regions_(regions),
      planes_{std::move(plane0), std::move(plane1), std::move(plane2)} {}

const GLTextureImageRef& GLTextureImage_ImageStorage::plane(int i) const {
  static const GLTextureImageRef none;
  // Any index outside 0 to 2 returns a static empty handle instead of failing, so callers may
  // probe planes freely.
  return i >= 0 && i < 3 ? planes_[std::size_t(i)] : none;
}
