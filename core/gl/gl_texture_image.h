#pragma once
// A reference-counted GL texture holding one image plane, and its handle.
//
// Defined once and updated in place while width, height, stride and format
// stay the same; any change redefines level 0 (the GL name is kept). Padded
// CPU rows upload without repacking: the unpack row length is the stride
// divided by the bytes per pixel. The GL name and the framebuffers made for
// rendering into the texture are deleted when the last reference goes.

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/gl/gl_objects.h"
#include "core/image/image.h"

class GLTextureImage;

// Counted handle to a GLTextureImage; equal when both name the same texture.
class GLTextureImageRef {
 public:
  GLTextureImageRef() = default;
  explicit GLTextureImageRef(GLTextureImage* t);  // adds a reference
  GLTextureImageRef(const GLTextureImageRef& o) : GLTextureImageRef(o.t_) {}
  GLTextureImageRef(GLTextureImageRef&& o) noexcept : t_(std::exchange(o.t_, nullptr)) {}
  GLTextureImageRef& operator=(GLTextureImageRef o) noexcept {
    std::swap(t_, o.t_);
    return *this;
  }
  ~GLTextureImageRef();

  GLTextureImage* get() const { return t_; }
  GLTextureImage* operator->() const { return t_; }
  GLTextureImage& operator*() const { return *t_; }
  explicit operator bool() const { return t_ != nullptr; }
  bool operator==(const GLTextureImageRef& o) const { return t_ == o.t_; }
  bool operator!=(const GLTextureImageRef& o) const { return t_ != o.t_; }

 private:
  GLTextureImage* t_ = nullptr;
};

class GLTextureImage {
 public:
  // A texture without GL name or contents (format GRAY8, 0 x 0).
  static GLTextureImageRef create();
  // A texture of undefined contents. A stride of 0 means width x bytes per
  // pixel; no regions means one region covering the texture.
  static GLTextureImageRef create(ImageFormat format, std::int32_t width, std::int32_t height,
                                  std::int32_t stride = 0, const ImageRegions& regions = {});

  GLTextureImage(const GLTextureImage&) = delete;
  GLTextureImage& operator=(const GLTextureImage&) = delete;

  // Sends plane 0 of a local image: in place when size, stride and format
  // match, else (re)defines level 0. Takes the image's regions (one covering
  // the image when it has none). GRAY8, RGB24 and RGBA32 only; other formats
  // leave the texture undefined.
  void upload(const LocalImageStorage& image);
  // (Re)defines level 0 with undefined contents.
  void define(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride = 0);

  // The framebuffer with this texture as colour attachment 0 in the current
  // context, made on first use in each context; 0 without a GL context.
  unsigned renderTarget();
  // Wraps this texture as an image of kind "gltex" (shares the texture).
  Image toImage();

  // The GL texture name; -1 before the first definition.
  int name() const { return name_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t stride() const { return stride_; }
  ImageFormat format() const { return format_; }
  const ImageRegions& regions() const { return regions_; }
  void setRegions(const ImageRegions& regions) { regions_ = regions; }
  int refCount() const { return refs_.load(std::memory_order_relaxed); }
  // How often level 0 was (re)defined; in-place updates do not count.
  std::uint64_t definitions() const { return definitions_; }

  // The unpack row length for rows of `stride` bytes: stride / bytes per
  // pixel; 0 when the stride is not a whole number of pixels.
  static int unpackRowLength(ImageFormat format, std::int32_t stride);

 private:
  friend class GLTextureImageRef;
  GLTextureImage() = default;
  ~GLTextureImage();
  void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  bool sameLayout(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride) const;
  void send(const std::uint8_t* pixels, std::int32_t stride, bool define);

  // Atomic, so that an image released on a worker thread is safe; the GL
  // objects then wait for a GL thread (see gl_objects.h).
  std::atomic<int> refs_{0};
  int name_ = -1;
  GLShareGroupKey group_ = 0;  // where name_ lives
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t stride_ = 0;
  ImageFormat format_ = GRAY8;
  ImageRegions regions_;
  std::uint64_t definitions_ = 0;
  std::vector<std::pair<GLContextKey, unsigned>> framebuffers_;  // one per context
};
