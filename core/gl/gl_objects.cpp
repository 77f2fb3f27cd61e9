/*
 * Queues the deletions the calling thread cannot perform now, keyed by share group for shared
 * objects and by context for framebuffers, all under one mutex. A deletion runs at once only when
 * this thread may open a scope and that scope lands in the matching group or context. Otherwise
 * the name waits until runPendingGLDeletes, called from an outermost GLScope, finds its key
 * current. The forget functions drop a queue and mark its key dead, and new deletions for a dead
 * key are then discarded.
 */
#include "core/gl/gl_objects.h"

#include <GL/glew.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/async/mutex.h"
#include "core/async/scheduler.h"
#include "core/gl/gl_hooks.h"

namespace {

using SharedObject = std::pair<GLObjectKind, GLuint>;

Mutex pendingMutex;
std::map<GLShareGroupKey, std::vector<SharedObject>> pendingShared LUMARO_GUARDED_BY(pendingMutex);
std::map<GLContextKey, std::vector<GLuint>> pendingFramebuffers LUMARO_GUARDED_BY(pendingMutex);
// Keys of contexts and share groups that went away.
std::set<GLContextKey> deadContexts LUMARO_GUARDED_BY(pendingMutex);
std::set<GLShareGroupKey> deadGroups LUMARO_GUARDED_BY(pendingMutex);

void deleteNow(GLObjectKind kind, GLuint name) {
  switch (kind) {
    case GLObjectKind::Texture: glDeleteTextures(1, &name); break;
    case GLObjectKind::Buffer: glDeleteBuffers(1, &name); break;
    case GLObjectKind::Program: glDeleteProgram(name); break;
    case GLObjectKind::Shader: glDeleteShader(name); break;
  }
}

// A thread may open a scope of its own when it is the main thread (the
// display's context) or owns a thread context.
bool mayOpenScope() { return isMainThread() || threadGLContext() != nullptr; }

}  // namespace

void deleteGLObject(GLShareGroupKey group, GLObjectKind kind, unsigned name) {
  // Key 0 means no group was current at creation, so there is nothing to delete.
  if (!group) return;
  if (mayOpenScope()) {
    GLScope scope;
    // The scope may make a context of another group current, so the group is compared before
    // deleting.
    if (scope.ready() && currentGLShareGroupKey() == group) {
      deleteNow(kind, name);
      return;
    }
  }
  MutexLocker lock(pendingMutex);
  // The objects of a dead group went away with it, so the name is dropped.
  if (!deadGroups.count(group)) pendingShared[group].emplace_back(kind, name);
}

void deleteGLFramebuffer(GLContextKey context, unsigned name) {
  if (!context) return;
  if (mayOpenScope()) {
    GLScope scope;
    if (scope.ready() && currentGLContextKey() == context) {
      glDeleteFramebuffers(1, &name);
      return;
    }
  }
  MutexLocker lock(pendingMutex);
  if (!deadContexts.count(context)) pendingFramebuffers[context].push_back(name);
}

bool glShareGroupGone(GLShareGroupKey group) {
  MutexLocker lock(pendingMutex);
  return deadGroups.count(group) > 0;
}

void forgetGLContext(GLContextKey context) {
  MutexLocker lock(pendingMutex);
  pendingFramebuffers.erase(context);
  deadContexts.insert(context);
}

void forgetGLShareGroup(GLShareGroupKey group) {
  MutexLocker lock(pendingMutex);
  pendingShared.erase(group);
  deadGroups.insert(group);
}

void runPendingGLDeletes() {
  std::vector<SharedObject> shared;
  std::vector<GLuint> framebuffers;
  const GLContextKey context = currentGLContextKey();
  const GLShareGroupKey group = currentGLShareGroupKey();
  {
    MutexLocker lock(pendingMutex);
    // Fast exit when nothing waits for any key.
    if (pendingShared.empty() && pendingFramebuffers.empty()) return;
    auto s = pendingShared.find(group);
    if (s != pendingShared.end()) {
      // The names are moved out under the lock, and the GL calls below run after it is released.
      shared.swap(s->second);
      pendingShared.erase(s);
    }
    auto f = pendingFramebuffers.find(context);
    if (f != pendingFramebuffers.end()) {
      framebuffers.swap(f->second);
      pendingFramebuffers.erase(f);
    }
  }
  for (const auto& [kind, name] : shared) deleteNow(kind, name);
  // Only the framebuffers of the current context are deleted here; those of other contexts keep
  // waiting.
  if (!framebuffers.empty()) glDeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
}
