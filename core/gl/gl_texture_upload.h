#pragma once
// One texture for a stream of images, as a stage keeps it: a "gltex" image
// is shared without copying, any other image is made local and sent into the
// uploader's own texture, in place while the layout repeats. The own texture
// is never one that came from a shared image, so sending pixels can never
// overwrite another stage's texture. GL threads only.

#include "core/gl/gl_texture_image.h"
#include "core/image/image.h"

class GLTextureUpload {
 public:
  // The texture now holding `image`; empty for an empty image. Throws what
  // Image::local() throws for an image that cannot be made local.
  const GLTextureImageRef& upload(Image image);
  const GLTextureImageRef& texture() const { return current_; }

 private:
  GLTextureImageRef own_;
  GLTextureImageRef current_;
};
