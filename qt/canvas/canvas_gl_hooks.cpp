#include <QCoreApplication>
#include <QGLContext>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

#include "core/gl/gl_hooks.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/canvas_list.h"

namespace {

struct ThreadContext {
  QOpenGLContext* context = nullptr;
  QOffscreenSurface* surface = nullptr;
};

QOpenGLContext* canvasContext(Canvas3D* canvas) {
  const QGLContext* c = canvas ? canvas->context() : nullptr;
  return c ? c->contextHandle() : nullptr;
}

Canvas3D* lastCanvas() { return canvasList().empty() ? nullptr : canvasList().back(); }

bool acquire(GLContextHandle handle) {
  if (handle) {
    auto* t = static_cast<ThreadContext*>(handle);
    if (QOpenGLContext::currentContext() == t->context) return false;
    return t->context->makeCurrent(t->surface);
  }
  Canvas3D* canvas = lastCanvas();
  QOpenGLContext* context = canvasContext(canvas);
  // Already current (inside a paint): nothing to undo afterwards.
  if (!context || QOpenGLContext::currentContext() == context) return false;
  canvas->makeCurrent();
  return QOpenGLContext::currentContext() == context;
}

void release(GLContextHandle) {
  if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
}

// The canvas list and the surface belong to the GUI thread (some platforms
// make surfaces only there); the context is made on the calling thread,
// which is the one that uses it (the texture download thread, say).
GLContextHandle createThreadContext() {
  auto* t = new ThreadContext;
  QOpenGLContext* share = nullptr;
  auto onGuiThread = [t, &share]() {
    share = canvasContext(lastCanvas());
    if (!share) return;
    t->surface = new QOffscreenSurface;
    t->surface->setFormat(share->format());
    t->surface->create();
  };
  if (QThread::currentThread() == qApp->thread())
    onGuiThread();
  else
    QMetaObject::invokeMethod(qApp, onGuiThread, Qt::BlockingQueuedConnection);
  if (!share) {
    delete t;
    return nullptr;
  }
  t->context = new QOpenGLContext;
  t->context->setFormat(share->format());
  t->context->setShareContext(share);
  if (!t->surface || !t->context->create()) {
    delete t->context;
    if (t->surface) t->surface->deleteLater();
    delete t;
    return nullptr;
  }
  return t;
}

void destroyThreadContext(GLContextHandle handle) {
  auto* t = static_cast<ThreadContext*>(handle);
  if (QOpenGLContext::currentContext() == t->context) t->context->doneCurrent();
  delete t->context;
  t->surface->deleteLater();  // on the GUI thread, where it was made
  delete t;
}

}  // namespace

std::vector<Canvas3D*>& canvasList() {
  static std::vector<Canvas3D*> list;
  return list;
}

void installCanvasGLHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  installGLHooks(GLHooks{acquire, release, createThreadContext, destroyThreadContext});
}
