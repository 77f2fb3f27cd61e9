#pragma once
// The "gltex" image storage: an image whose pixels live in GL textures, one
// per plane (three for YUV420, one otherwise). Releasing the storage
// releases its textures.

#include <array>

#include "core/gl/gl_texture_image.h"
#include "core/image/image_storage.h"

class GLTextureImage_ImageStorage : public ImageStorage {
 public:
  GLTextureImage_ImageStorage(ImageFormat format, std::int32_t width, std::int32_t height,
                              const ImageRegions& regions, GLTextureImageRef plane0,
                              GLTextureImageRef plane1 = {}, GLTextureImageRef plane2 = {});

  ImageFormat format() const override { return format_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  ImageRegions& regions() override { return regions_; }
  const ImageRegions& regions() const override { return regions_; }

  // Plane i's texture; empty for planes the format does not have.
  const GLTextureImageRef& plane(int i) const;

 private:
  ImageFormat format_;
  std::int32_t width_;
  std::int32_t height_;
  ImageRegions regions_;
  std::array<GLTextureImageRef, 3> planes_;
};
