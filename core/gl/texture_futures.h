#pragma once
// Futures of textures that feed a canvas's image renderer. Each stage keeps
// one texture and updates it in place. Main thread.

#include "core/async/future.h"
#include "core/gl/gl_texture_image.h"
#include "core/image/image_frame.h"

// The frame's image in one shared texture, uploaded each time the frame
// changes ("gltex" images are shared without copying). Empty while there is
// no frame or the frame has no image; an image that cannot be made local is
// reported on the error stream and gives an empty texture.
Future_<GLTextureImageRef> frameTextureFuture(Future_<ImageFrame> frames);

// RGB24 textures pass through; others are drawn with "swizzle_copy.frag"
// into an RGB24 texture of the same size and regions, so grey shows as grey.
Future_<GLTextureImageRef> rgbTextureFuture(Future_<GLTextureImageRef> textures);
