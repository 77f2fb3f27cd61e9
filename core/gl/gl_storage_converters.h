#pragma once
// Synchronous transfers between "local" and "gltex" storages:
//  - readBackTextures reads the plane textures back on the calling thread
//    (the asynchronous "gltex" -> "local" converter uses it when it is asked
//    to wait on the main thread, see gl_texture_download.h);
//  - uploadToTextures, registered as the "local" -> "gltex" converter,
//    uploads each plane into a new texture.
// Both work on the main thread (the display's context) or on a thread that
// owns a GL context; any other thread gets a context of its own from the
// hooks for the duration of the call.

#include <memory>

#include "core/gl/gl_texture_storage.h"
#include "core/image/local_image_storage.h"

// The pixels of every plane texture in a new owning local storage (default
// strides, the storage's format, size and regions); null when no GL context
// can be had. Undefined textures read as zeros.
std::unique_ptr<LocalImageStorage> readBackTextures(const GLTextureImage_ImageStorage& source);

// Each plane of `source` uploaded into a new texture (YUV420 as three GRAY8
// textures); null when no GL context can be had.
std::unique_ptr<GLTextureImage_ImageStorage> uploadToTextures(const LocalImageStorage& source);
