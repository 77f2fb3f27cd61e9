/*
 * Keeps one GL texture per GLTextureImage, shared through GLTextureImageRef handles that count
 * references by hand. Both define and upload record the new layout in the fields first and then
 * call send. send creates the GL name lazily in the current share group, binds it, and either
 * redefines level 0 or updates it in place. renderTarget builds one framebuffer per context over
 * that same name. The destructor hands the framebuffers and the name to the deletion hooks, and
 * toImage wraps the texture in a "gltex" storage that holds a reference of its own.
 */
#include "core/gl/gl_texture_image.h"

#include <GL/glew.h>

#include <cstring>
#include <memory>
#include <stdexcept>

#include "core/gl/gl_formats.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_texture_storage.h"

// Only a non-null pointer is counted, so an empty handle touches no object.
GLTextureImageRef::GLTextureImageRef(GLTextureImage* t) : t_(t) {
  if (t_) t_->addRef();
}

GLTextureImageRef::~GLTextureImageRef() {
  if (t_) t_->release();
}

// A new object starts with refs_ at 0, and wrapping it here raises the count to 1, so the returned
// handle is its only owner.
GLTextureImageRef GLTextureImage::create() { return GLTextureImageRef(new GLTextureImage); }

GLTextureImageRef GLTextureImage::create(ImageFormat format, std::int32_t width, std::int32_t height,
                                         std::int32_t stride, const ImageRegions& regions) {
  GLTextureImageRef t = create();
  t->define(format, width, height, stride);
  // define has already set one region covering the whole texture, and only a non-empty list
  // replaces it.
  if (!regions.empty()) t->regions_ = regions;
  return t;
}

GLTextureImage::~GLTextureImage() {
  // Each framebuffer is deleted with the context key it was made under, because framebuffers
  // belong to a single context.
  for (const auto& [context, fbo] : framebuffers_) deleteGLFramebuffer(context, fbo);
  // name_ stays -1 when send never found a ready GL scope, and then there is no texture to delete.
  if (name_ >= 0) deleteGLObject(group_, GLObjectKind::Texture, unsigned(name_));
}

int GLTextureImage::unpackRowLength(ImageFormat format, std::int32_t stride) {
  const int bpp = bytesPerPixel(format);
  // For RGB24 with stride 64, 64 % 3 is 1, so this returns 0 and send repacks the rows; a stride
  // of 60 gives a row length of 20.
  return stride % bpp == 0 ? stride / bpp : 0;
}

bool GLTextureImage::sameLayout(ImageFormat format, std::int32_t width, std::int32_t height,
                                std::int32_t stride) const {
  // An uncreated texture (name_ < 0) never counts as the same layout, so the first upload always
  // defines level 0.
  return name_ >= 0 && format_ == format && width_ == width && height_ == height && stride_ == stride;
}

void GLTextureImage::define(ImageFormat format, std::int32_t width, std::int32_t height, std::int32_t stride) {
  if (width < 0 || height < 0 || stride < 0) throw std::invalid_argument("texture: negative size or stride");
  format_ = format;
  width_ = width;
  height_ = height;
  // A stride of 0 becomes packed rows: RGBA32 at width 10 gives 40 bytes.
  stride_ = stride ? stride : width * bytesPerPixel(format);
  regions_ = {ImageRegion{0, 0, width, height}};
  send(nullptr, stride_, true);
}

void GLTextureImage::upload(const LocalImageStorage& image) {
  regions_ = image.regions();
  if (regions_.empty()) regions_ = {ImageRegion{0, 0, image.width(), image.height()}};
  // This must be computed before the fields below are overwritten, because sameLayout compares
  // against the old layout.
  const bool inPlace = sameLayout(image.format(), image.width(), image.height(), image.stride(0));
  format_ = image.format();
  width_ = image.width();
  height_ = image.height();
  stride_ = image.stride(0);
  send(image.plane(0), stride_, !inPlace);
}

void GLTextureImage::send(const std::uint8_t* pixels, std::int32_t stride, bool redefine) {
  GLScope scope;
  // Without a ready scope the layout fields already changed by the caller stay changed, but no
  // name is made and definitions_ is not counted.
  if (!scope.ready()) return;
  if (name_ < 0) {
    GLuint n = 0;
    glGenTextures(1, &n);
    name_ = int(n);
    // The share group is recorded so that the destructor deletes the name where it lives.
    group_ = currentGLShareGroupKey();
  }
  glBindTexture(GL_TEXTURE_2D, GLuint(name_));
  const GLenum pixelFormat = glPixelFormat(format_);
  if (pixelFormat) {
    // Rows that are not a whole number of pixels cannot be described by a
    // row length: send them packed.
    int rowLength = unpackRowLength(format_, stride);
    std::unique_ptr<std::uint8_t[]> packed;
    const std::size_t rowBytes = std::size_t(width_) * std::size_t(bytesPerPixel(format_));
    // For RGB24 at width 5 with stride 16, rowBytes is 15 and rowLength is 0, so the first 15
    // bytes of each row are copied into one tight buffer.
    if (pixels && rowLength == 0 && height_ > 0) {
      packed.reset(new std::uint8_t[rowBytes * std::size_t(height_)]);
      for (std::int32_t y = 0; y < height_; ++y)
        std::memcpy(packed.get() + rowBytes * std::size_t(y), pixels + std::size_t(stride) * std::size_t(y), rowBytes);
      pixels = packed.get();
    }
    const GLPixelStoreScope store(false, rowLength);
    if (redefine) {
      glTexImage2D(GL_TEXTURE_2D, 0, GLint(pixelFormat), width_, height_, 0, pixelFormat, GL_UNSIGNED_BYTE, pixels);
      // Nearest filtering is set on every redefinition; without it the default mipmapping min
      // filter would leave a single-level texture incomplete.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    } else if (pixels) {
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, pixelFormat, GL_UNSIGNED_BYTE, pixels);
    }
  }
  // The count also rises when the format has no GL pixel format, even though nothing was defined.
  if (redefine) ++definitions_;
  glBindTexture(GL_TEXTURE_2D, 0);
}

unsigned GLTextureImage::renderTarget() {
  GLScope scope;
  if (!scope.ready() || name_ < 0) return 0;
  const GLContextKey context = currentGLContextKey();
  // A linear search is enough because the list holds at most one entry per context.
  for (const auto& [key, fbo] : framebuffers_)
    if (key == context) return fbo;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(name_), 0);
  // The framebuffer is unbound so that later drawing in this context is not redirected into the
  // texture.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  framebuffers_.emplace_back(context, fbo);
  return fbo;
}

Image GLTextureImage::toImage() {
  // GLTextureImageRef(this) adds a reference, so the storage keeps the texture alive after the
  // caller's handles are gone.
  return Image(std::make_shared<GLTextureImage_ImageStorage>(format_, width_, height_, regions_,
                                                             GLTextureImageRef(this)));
}
