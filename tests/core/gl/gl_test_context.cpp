/*
 * Gives the GL tests one offscreen Qt context behind the GL hooks, made once per process, with
 * helpers to replace it, hold thread contexts, read textures back and make or compare pattern
 * images. A null handle selects the main context; other handles are thread contexts, made sharing
 * the current main context and stopped at a gate while held.
 */
#include "tests/core/gl/gl_test_context.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstring>

#include "core/async/mutex.h"
#include "core/gl/gl_hooks.h"

namespace {

struct OffscreenContext {
  QOffscreenSurface* surface = nullptr;
  QOpenGLContext* context = nullptr;
};

// A context of its own per worker thread, sharing with the main one.
OffscreenContext* makeContext(QOpenGLContext* share) {
  auto* c = new OffscreenContext;
  c->surface = new QOffscreenSurface;
  c->surface->create();
  c->context = new QOpenGLContext;
  if (share) c->context->setShareContext(share);
  if (!c->context->create()) {
    delete c->context;
    delete c->surface;
    delete c;
    return nullptr;
  }
  return c;
}

void destroyContext(OffscreenContext* c) {
  // Made not current first, so a context current on this thread is not deleted while in use.
  if (QOpenGLContext::currentContext() == c->context) c->context->doneCurrent();
  delete c->context;
  delete c->surface;
  delete c;
}

// The context the hooks acquire without a thread context. Main thread.
OffscreenContext* mainContext = nullptr;

Mutex gateMutex;
ConditionVariable gateOpened;
// While held is true, each thread-context acquire blocks until holdThreadGLContexts(false)
// notifies.
bool held LUMARO_GUARDED_BY(gateMutex) = false;

}  // namespace

bool ensureTestGLContext() {
  // A function-local static runs the setup once per process; later calls return the first result.
  static const bool ok = [] {
    // Test homes come and go; a shader cache in the first one would not.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
    mainContext = makeContext(nullptr);
    if (!mainContext) return false;
    GLHooks hooks;
    hooks.acquire = [](GLContextHandle h) {
      if (h) {
        MutexLocker lock(gateMutex);
        gateOpened.wait(lock, []() LUMARO_REQUIRES(gateMutex) { return !held; });
      }
      auto* c = h ? static_cast<OffscreenContext*>(h) : mainContext;
      if (!c || QOpenGLContext::currentContext() == c->context) return false;
      return c->context->makeCurrent(c->surface);
    };
    hooks.release = [](GLContextHandle h) {
      auto* c = h ? static_cast<OffscreenContext*>(h) : mainContext;
      if (c) c->context->doneCurrent();
    };
    hooks.createThreadContext = []() -> GLContextHandle {
      // Shares with whichever main context exists now, so thread contexts made after a replacement
      // join the new group.
      return mainContext ? makeContext(mainContext->context) : nullptr;
    };
    hooks.destroyThreadContext = [](GLContextHandle h) { destroyContext(static_cast<OffscreenContext*>(h)); };
    installGLHooks(hooks);
    GLScope scope;
    return scope.ready();
  }();
  return ok;
}

bool replaceTestGLContext() {
  if (!ensureTestGLContext()) return false;
  // The hooks read mainContext on each call, so swapping the pointer sends later scopes to the new
  // context and its new share group.
  destroyContext(mainContext);
  mainContext = makeContext(nullptr);
  GLScope scope;
  return scope.ready();
}

void holdThreadGLContexts(bool hold) {
  {
    MutexLocker lock(gateMutex);
    held = hold;
  }
  gateOpened.notify_all();
}

Image readBack(const GLTextureImageRef& texture) {
  Image image = texture->toImage();
  image.local();
  return image;
}

Image patternImage(ImageFormat format, int width, int height, int stride, int seed) {
  Image image = Image::create(format, width, height, stride);
  const int rowBytes = width * image.bytesPerPixel();
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = image.plane(0) + std::size_t(y) * std::size_t(image.stride(0));
    // Mixes column, row and seed so bytes differ across all three; for x = 1, y = 2, seed 0: 7 +
    // 62 + 0 + 2 = 71.
    for (int x = 0; x < rowBytes; ++x) row[x] = std::uint8_t(x * 7 + y * 31 + seed * 13 + (x * y) % 11);
    // Padding that must never reach the texture.
    std::memset(row + rowBytes, 0xEE, std::size_t(image.stride(0) - rowBytes));
  }
  return image;
}

bool samePixels(Image a, Image b) {
  if (a.format() != b.format() || a.width() != b.width() || a.height() != b.height()) return false;
  // Compares width times bytes per pixel in each row, so differing strides and padding do not
  // matter.
  const std::size_t rowBytes = std::size_t(a.width()) * std::size_t(a.bytesPerPixel());
  for (int y = 0; y < a.height(); ++y)
    if (std::memcmp(a.plane(0) + std::size_t(y) * std::size_t(a.stride(0)),
                    b.plane(0) + std::size_t(y) * std::size_t(b.stride(0)), rowBytes) != 0)
      return false;
  return true;
}
