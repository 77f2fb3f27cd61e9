#include <QOpenGLContext>
#include <map>
#include <mutex>

#include "core/gl/gl_objects.h"

namespace {
std::mutex keysMutex;  // guards keys and lastKey
std::map<const QOpenGLContext*, GLContextKey> keys;
GLContextKey lastKey = 0;
}  // namespace

GLContextKey currentGLContextKey() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return 0;
  GLContextKey key = 0;
  {
    std::lock_guard<std::mutex> lock(keysMutex);
    auto it = keys.find(ctx);
    if (it != keys.end()) return it->second;
    key = ++lastKey;
    keys[ctx] = key;
  }
  // Direct connection: runs on the destroying thread before the context goes.
  QObject::connect(ctx, &QOpenGLContext::aboutToBeDestroyed, [ctx, key]() {
    forgetGLContext(key);
    std::lock_guard<std::mutex> lock(keysMutex);
    keys.erase(ctx);
  });
  return key;
}
