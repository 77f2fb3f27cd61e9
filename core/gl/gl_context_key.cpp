#include <QOpenGLContext>
#include <map>
#include <mutex>

#include "core/gl/gl_objects.h"

namespace {
std::mutex keysMutex;  // guards contexts, groups and lastKey
std::map<const QOpenGLContext*, GLContextKey> contexts;
std::map<const QOpenGLContextGroup*, GLShareGroupKey> groups;
std::uint64_t lastKey = 0;  // shared by both kinds of key
}  // namespace

GLContextKey currentGLContextKey() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  if (!ctx) return 0;
  GLContextKey key = 0;
  {
    std::lock_guard<std::mutex> lock(keysMutex);
    auto it = contexts.find(ctx);
    if (it != contexts.end()) return it->second;
    key = ++lastKey;
    contexts[ctx] = key;
  }
  // Direct connection: runs on the destroying thread before the context goes.
  QObject::connect(ctx, &QOpenGLContext::aboutToBeDestroyed, [ctx, key]() {
    forgetGLContext(key);
    std::lock_guard<std::mutex> lock(keysMutex);
    contexts.erase(ctx);
  });
  return key;
}

GLShareGroupKey currentGLShareGroupKey() {
  QOpenGLContext* ctx = QOpenGLContext::currentContext();
  QOpenGLContextGroup* group = ctx ? ctx->shareGroup() : nullptr;
  if (!group) return 0;
  GLShareGroupKey key = 0;
  {
    std::lock_guard<std::mutex> lock(keysMutex);
    auto it = groups.find(group);
    if (it != groups.end()) return it->second;
    key = ++lastKey;
    groups[group] = key;
  }
  // Qt deletes the group once its last context is destroyed; the driver has
  // freed the group's objects by then. Direct connection, before the memory
  // can be reused for a new group.
  QObject::connect(group, &QObject::destroyed, [group, key]() {
    forgetGLShareGroup(key);
    std::lock_guard<std::mutex> lock(keysMutex);
    groups.erase(group);
  });
  return key;
}
