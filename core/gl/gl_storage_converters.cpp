/*
 * Moves images between local planes and GL textures synchronously. withGLContext lets a GL scope
 * open, borrowing a temporary context on a thread with none; planeLayout gives each plane's format
 * and size; readPlane reads one texture into a strided buffer or zero-fills it on a mismatch.
 * readBackTextures and uploadToTextures loop over the planes inside withGLContext, and the upload
 * converter registered through uploadFactory wraps uploadToTextures.
 */
#include "core/gl/gl_storage_converters.h"

#include <GL/glew.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/gl/gl_formats.h"
#include "core/gl/gl_hooks.h"
#include "core/image/image_storage_converter.h"
#include "core/image/plane_memory.h"

namespace {

// Runs `work` inside a GL scope; a thread with no context of its own
// borrows one from the hooks. False when no context could be had.
bool withGLContext(const std::function<void()>& work) {
  auto run = [&]() {
    GLScope scope;
    if (!scope.ready()) return false;
    work();
    return true;
  };
  // Otherwise the borrowed context is created, installed, used, uninstalled and destroyed in that
  // order, so the thread ends with no context; if creation fails nothing runs.
  if (isMainThread() || threadGLContext()) return run();
  GLContextHandle own = createThreadGLContext();
  if (!own) return false;
  setThreadGLContext(own);
  const bool ok = run();
  setThreadGLContext(nullptr);
  destroyThreadGLContext(own);
  return ok;
}

// Plane i's format and size: YUV420's planes are GRAY8, U and V half size.
struct PlaneLayout {
  ImageFormat format;
  std::int32_t width;
  std::int32_t height;
};

PlaneLayout planeLayout(ImageFormat format, std::int32_t width, std::int32_t height, int i) {
  if (format != YUV420) return {format, width, height};
  // Halving rounds down: a 641 x 481 YUV420 image gets 320 x 240 chroma planes.
  return i == 0 ? PlaneLayout{GRAY8, width, height} : PlaneLayout{GRAY8, width / 2, height / 2};
}

void readPlane(const GLTextureImage& texture, const PlaneLayout& layout, std::uint8_t* out, std::int32_t stride) {
  const GLenum pixelFormat = glPixelFormat(layout.format);
  // A missing texture (negative name), an unknown pixel format or any size or format mismatch
  // yields stride x height zero bytes.
  if (texture.name() < 0 || !pixelFormat || texture.width() != layout.width ||
      texture.height() != layout.height || texture.format() != layout.format) {
    std::memset(out, 0, std::size_t(stride) * std::size_t(layout.height));
    return;
  }
  // Rows that are not a whole number of pixels cannot be described by a
  // row length: read them packed, then spread them out.
  const int rowLength = GLTextureImage::unpackRowLength(layout.format, stride);
  const std::size_t rowBytes = std::size_t(layout.width) * std::size_t(bytesPerPixel(layout.format));
  // The packed buffer is allocated only when rowLength is 0: for rows of 300 bytes and a height of
  // 2 it holds 600 bytes, and row 1 is then copied to out + stride.
  std::vector<std::uint8_t> packed(rowLength ? 0 : rowBytes * std::size_t(layout.height));
  {
    const GLPixelStoreScope store(true, rowLength);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture.name()));
    glGetTexImage(GL_TEXTURE_2D, 0, pixelFormat, GL_UNSIGNED_BYTE, rowLength ? out : packed.data());
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Each row is copied to its strided place; the bytes past rowBytes in a row are left as they
  // were.
  if (!rowLength)
    for (std::int32_t y = 0; y < layout.height; ++y)
      std::memcpy(out + std::size_t(y) * std::size_t(stride), packed.data() + std::size_t(y) * rowBytes, rowBytes);
}

// Uploads on the calling thread: the completion runs with job 0 before
// submit returns.
class GLTextureUploadConverter : public ImageStorageConverter {
 public:
  int submit(std::shared_ptr<ImageStorage> source, Completion completion) override {
    std::unique_ptr<ImageStorage> result;
    // A source that is not a local storage gives a null result; either way the completion has run
    // before 0 is returned.
    if (auto* s = dynamic_cast<LocalImageStorage*>(source.get())) result = uploadToTextures(*s);
    completion(0, std::move(result));
    return 0;
  }
  void cancel(int) override {}
};

const ImageStorageConverterFactory_<GLTextureUploadConverter> uploadFactory(kLocalStorageKind,
                                                                           kGLTextureStorageKind);

}  // namespace

std::unique_ptr<LocalImageStorage> readBackTextures(const GLTextureImage_ImageStorage& source) {
  const int count = planeCount(source.format());
  // Planes are allocated before a context is sought; the blocks keep them until the storage has
  // been built, so on a null return they still own them.
  PlaneBlock blocks[3];
  std::uint8_t* planes[3] = {};
  std::int32_t strides[3] = {};
  PlaneLayout layouts[3] = {};
  for (int i = 0; i < count; ++i) {
    layouts[i] = planeLayout(source.format(), source.width(), source.height(), i);
    strides[i] = defaultStride(layouts[i].format, layouts[i].width);
    blocks[i].reset(allocatePlane(std::size_t(strides[i]) * std::size_t(layouts[i].height)));
    planes[i] = blocks[i].get();
  }
  const bool ok = withGLContext([&]() {
    for (int i = 0; i < count; ++i) {
      const GLTextureImageRef& t = source.plane(i);
      // A plane whose allocation gave null is skipped and passed on as null.
      if (!planes[i]) continue;
      if (t) {
        readPlane(*t, layouts[i], planes[i], strides[i]);
      } else {
        std::memset(planes[i], 0, std::size_t(strides[i]) * std::size_t(layouts[i].height));
      }
    }
  });
  if (!ok) return nullptr;
  auto local = std::make_unique<LocalImageStorage>(true, source.format(), source.width(), source.height(), count,
                                                   planes, strides, source.regions());
  // Releasing all three is harmless: blocks past the plane count were never filled.
  for (auto& b : blocks) b.release();
  return local;
}

std::unique_ptr<GLTextureImage_ImageStorage> uploadToTextures(const LocalImageStorage& source) {
  GLTextureImageRef textures[3];
  const int count = planeCount(source.format());
  const bool ok = withGLContext([&]() {
    for (int i = 0; i < count; ++i) {
      const PlaneLayout layout = planeLayout(source.format(), source.width(), source.height(), i);
      // Every plane gets a texture even when the source plane is null, so such a plane becomes an
      // undefined texture rather than a null reference.
      textures[i] = GLTextureImage::create();
      if (!source.plane(i)) continue;
      // A borrowing view of the plane; its own size gives the chroma planes
      // a region covering them.
      const LocalImageStorage plane(layout.format, layout.width, layout.height, source.stride(i), source.plane(i),
                                    false);
      textures[i]->upload(plane);
    }
  });
  if (!ok) return nullptr;
  // Regions go onto the first plane's texture only, and only when there are some.
  if (!source.regions().empty()) textures[0]->setRegions(source.regions());
  return std::make_unique<GLTextureImage_ImageStorage>(source.format(), source.width(), source.height(),
                                                       source.regions(), textures[0], textures[1], textures[2]);
}
