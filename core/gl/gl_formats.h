#pragma once
// The GL pixel formats of image formats. Internal to the GL layer; include
// after GL/glew.h.

#include "core/image/image_format.h"

// Sets the pack or unpack alignment to 1 and the row length for its
// lifetime, then puts the previous values back (the display toolkit shares
// this state).
class GLPixelStoreScope {
 public:
  GLPixelStoreScope(bool pack, int rowLength)
      : alignmentName_(pack ? GL_PACK_ALIGNMENT : GL_UNPACK_ALIGNMENT),
        rowLengthName_(pack ? GL_PACK_ROW_LENGTH : GL_UNPACK_ROW_LENGTH) {
    glGetIntegerv(alignmentName_, &oldAlignment_);
    glGetIntegerv(rowLengthName_, &oldRowLength_);
    glPixelStorei(alignmentName_, 1);
    glPixelStorei(rowLengthName_, rowLength);
  }
  ~GLPixelStoreScope() {
    glPixelStorei(rowLengthName_, oldRowLength_);
    glPixelStorei(alignmentName_, oldAlignment_);
  }
  GLPixelStoreScope(const GLPixelStoreScope&) = delete;
  GLPixelStoreScope& operator=(const GLPixelStoreScope&) = delete;

 private:
  GLenum alignmentName_;
  GLenum rowLengthName_;
  GLint oldAlignment_ = 4;
  GLint oldRowLength_ = 0;
};

// Single red channel, RGB or RGBA of unsigned bytes; 0 for formats GL
// textures do not hold (YUV420 is three GRAY8 planes, each its own texture).
inline GLenum glPixelFormat(ImageFormat format) {
  switch (format) {
    case GRAY8: return GL_RED;
    case RGB24: return GL_RGB;
    case RGBA32: return GL_RGBA;
    default: return 0;
  }
}
