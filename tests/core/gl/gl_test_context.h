#pragma once
// A GL context for tests of the GL layer: an offscreen context installed
// behind the GL hooks the way a canvas installs its own, kept for the whole
// process unless a test replaces it.

#include <cstdint>
#include <vector>

#include "core/gl/gl_texture_image.h"
#include "core/image/image.h"

// Installs the hooks on first use; false when no GL context can be made.
bool ensureTestGLContext();

// Destroys the main test context, and with it its share group, then makes a
// new one in a new group, as when the last canvas closes and another opens.
// Everything made in the old group must have been released or be left
// unused. False when no new context can be made.
bool replaceTestGLContext();

// While held, GL scopes on threads with a context of their own (the
// texture download thread) wait at their entry; releasing lets them go on.
// A way to keep a download from finishing while a test looks.
void holdThreadGLContexts(bool hold);

// The texture's pixels, read back through the "gltex" -> "local" converter.
Image readBack(const GLTextureImageRef& texture);

// A local image of `format` and size whose bytes follow a pattern that
// differs per row, column and channel.
Image patternImage(ImageFormat format, int width, int height, int stride = 0, int seed = 0);

// Whether the pixel bytes of two local images agree (padding ignored).
bool samePixels(Image a, Image b);
