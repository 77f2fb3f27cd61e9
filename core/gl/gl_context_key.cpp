#include <QOpenGLContext>
#include <map>

#include "core/async/mutex.h"
#include "core/gl/gl_objects.h"

namespace {

using KeyMap = std::map<const QObject*, std::uint64_t>;

struct Keys {
  KeyMap contexts;
  KeyMap groups;
  std::uint64_t last = 0;  // shared by both kinds of key
};

Mutex keysMutex;
Keys keys LUMARO_GUARDED_BY(keysMutex);

// The serial number of `object` in the map `which`, made on first sight.
// `goneSignal` is emitted on the thread that destroys the object, before its
// memory can be reused: the number is forgotten then and never handed out
// again.
template <class Object, class Signal>
std::uint64_t keyOf(Object* object, KeyMap Keys::*which, Signal goneSignal, void (*forget)(std::uint64_t)) {
  if (!object) return 0;
  std::uint64_t key = 0;
  {
    MutexLocker lock(keysMutex);
    KeyMap& map = keys.*which;
    auto it = map.find(object);
    if (it != map.end()) return it->second;
    key = ++keys.last;
    map[object] = key;
  }
  // Direct connection: runs on the destroying thread.
  QObject::connect(object, goneSignal, [object, key, forget, which]() {
    forget(key);
    MutexLocker lock(keysMutex);
    (keys.*which).erase(object);
  });
  return key;
}

}  // namespace

GLContextKey currentGLContextKey() {
  return keyOf(QOpenGLContext::currentContext(), &Keys::contexts, &QOpenGLContext::aboutToBeDestroyed, forgetGLContext);
}

// Qt deletes a share group once its last context is destroyed; the driver
// has freed the group's objects by then.
GLShareGroupKey currentGLShareGroupKey() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  return keyOf(ctx ? ctx->shareGroup() : nullptr, &Keys::groups, &QObject::destroyed, forgetGLShareGroup);
}
