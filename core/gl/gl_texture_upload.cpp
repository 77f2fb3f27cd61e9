/*
 * Each call picks a texture for the incoming image and stores it in current_. An empty image
 * clears it, a "gltex" storage shares its plane 0, and anything else is made local and sent into
 * own_, which is created on first need and reused afterwards.
 */
#include "core/gl/gl_texture_upload.h"

#include "core/gl/gl_texture_storage.h"

const GLTextureImageRef& GLTextureUpload::upload(Image image) {
  if (image.empty()) {
    current_ = GLTextureImageRef();
    return current_;
  }
  if (image.storage()->kind() == kGLTextureStorageKind) {
    // The kind alone is not trusted: when the cast fails, the image falls through to local
    // conversion.
    if (auto* gl = dynamic_cast<GLTextureImage_ImageStorage*>(image.storage())) {
      current_ = gl->plane(0);
      return current_;
    }
  }
  // image is a by-value copy, so making it local replaces the storage only in this copy and leaves
  // the caller's handle untouched.
  const LocalImageStorage* local = image.local();
  if (!own_) own_ = GLTextureImage::create();
  own_->upload(*local);
  current_ = own_;
  return current_;
}
