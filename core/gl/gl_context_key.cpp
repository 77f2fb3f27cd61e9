#include <QOpenGLContext>
#include <map>
#include <mutex>

#include "core/gl/gl_objects.h"

namespace {

std::mutex keysMutex;  // guards contexts, groups and lastKey
std::map<const QObject*, GLContextKey> contexts;
std::map<const QObject*, GLShareGroupKey> groups;
std::uint64_t lastKey = 0;  // shared by both kinds of key

// The serial number of `object` in `keys`, made on first sight. `goneSignal`
// is emitted on the thread that destroys the object, before its memory can
// be reused: the number is forgotten then and never handed out again.
template <class Object, class Signal>
std::uint64_t keyOf(Object* object, std::map<const QObject*, std::uint64_t>& keys, Signal goneSignal,
                    void (*forget)(std::uint64_t)) {
  if (!object) return 0;
  std::uint64_t key = 0;
  {
    std::lock_guard<std::mutex> lock(keysMutex);
    auto it = keys.find(object);
    if (it != keys.end()) return it->second;
    key = ++lastKey;
    keys[object] = key;
  }
  // Direct connection: runs on the destroying thread.
  QObject::connect(object, goneSignal, [object, key, forget, &keys]() {
    forget(key);
    std::lock_guard<std::mutex> lock(keysMutex);
    keys.erase(object);
  });
  return key;
}

}  // namespace

GLContextKey currentGLContextKey() {
  return keyOf(QOpenGLContext::currentContext(), contexts, &QOpenGLContext::aboutToBeDestroyed, forgetGLContext);
}

// Qt deletes a share group once its last context is destroyed; the driver
// has freed the group's objects by then.
GLShareGroupKey currentGLShareGroupKey() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  return keyOf(ctx ? ctx->shareGroup() : nullptr, groups, &QObject::destroyed, forgetGLShareGroup);
}
