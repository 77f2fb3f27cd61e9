#pragma once
// The GL pixel formats of image formats. Internal to the GL layer; include
// after GL/glew.h.

#include "core/image/image_format.h"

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
