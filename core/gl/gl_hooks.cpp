/*
 * Keeps the installed hook set behind a mutex and hands out shared copies, so a scope releases
 * through the same set it acquired with even if installGLHooks replaces it in between. GLScope
 * counts nested scopes per thread. Only the outermost scope calls acquire, loads the entry points
 * and runs the waiting deletions, and only its destructor releases. Entry points are loaded once
 * per process behind a double-checked flag, and a failed load is remembered so that later scopes
 * fail without calling glewInit again.
 */
#include "core/gl/gl_hooks.h"

#include <GL/glew.h>

#include <atomic>
#include <memory>
#include <utility>

#include "core/async/mutex.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_objects.h"

namespace {

Mutex hooksMutex;
std::shared_ptr<const GLHooks> hooksInstance LUMARO_GUARDED_BY(hooksMutex);

std::shared_ptr<const GLHooks> hooks() {
  MutexLocker lock(hooksMutex);
  return hooksInstance;
}

struct ScopeState {
  int count = 0;
  bool acquired = false;
  bool ready = false;
  std::shared_ptr<const GLHooks> hooks;  // the set that acquired, for release
};
// Per-thread nesting state: inner scopes copy ready from here instead of acquiring again.
thread_local ScopeState scopeState;
thread_local GLContextHandle threadContext = nullptr;

Mutex entryMutex;  // held through the GLEW load
std::atomic<bool> entryPointsLoaded{false};
// Once set, every later call returns false without retrying the load.
bool entryPointsFailed LUMARO_GUARDED_BY(entryMutex) = false;

}  // namespace

void installGLHooks(GLHooks h) {
  auto shared = std::make_shared<const GLHooks>(std::move(h));
  MutexLocker lock(hooksMutex);
  hooksInstance = std::move(shared);
}

bool glHooksInstalled() { return hooks() != nullptr; }

GLContextHandle createThreadGLContext() {
  auto h = hooks();
  return h && h->createThreadContext ? h->createThreadContext() : nullptr;
}

void destroyThreadGLContext(GLContextHandle handle) {
  auto h = hooks();
  if (h && h->destroyThreadContext && handle) h->destroyThreadContext(handle);
}

void setThreadGLContext(GLContextHandle handle) { threadContext = handle; }
GLContextHandle threadGLContext() { return threadContext; }

bool initGLEntryPoints() {
  // Lock-free fast path; the acquire load pairs with the release store at the end.
  if (entryPointsLoaded.load(std::memory_order_acquire)) return true;
  MutexLocker lock(entryMutex);
  // Checked again under the lock, since another thread may have finished the load while this one
  // waited.
  if (entryPointsLoaded.load(std::memory_order_relaxed)) return true;
  if (entryPointsFailed) return false;
  glewExperimental = GL_TRUE;
  const GLenum status = glewInit();
  // glewInit may leave a GL error behind on some drivers; drop it.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A GLEW_OK status alone is not enough; the framebuffer and shader entry points must also have
  // been resolved.
  if (status != GLEW_OK || !glGenFramebuffers || !glCreateShader) {
    entryPointsFailed = true;
    LUMARO_WARNING(lcGl) << "GL entry points: " << reinterpret_cast<const char*>(glewGetErrorString(status));
    return false;
  }
  entryPointsLoaded.store(true, std::memory_order_release);
  return true;
}

GLScope::GLScope() {
  ScopeState& s = scopeState;
  if (s.count++ > 0) {
    ready_ = s.ready;
    return;
  }
  s.hooks = hooks();
  s.acquired = s.hooks && s.hooks->acquire ? s.hooks->acquire(threadContext) : false;
  // Readiness depends on a context actually being current afterwards, not on what acquire
  // returned.
  s.ready = s.hooks && currentGLContextKey() && initGLEntryPoints();
  ready_ = s.ready;
  // Deletions queued for the now-current context and share group run here, once per outermost
  // scope.
  if (ready_) runPendingGLDeletes();
}

GLScope::~GLScope() {
  ScopeState& s = scopeState;
  // Only the outermost scope releases, through the hook set it saved, and it resets the state for
  // the next outermost scope.
  if (s.count == 1) {
    if (s.acquired && s.hooks && s.hooks->release) s.hooks->release(threadContext);
    s.acquired = false;
    s.ready = false;
    s.hooks.reset();
  }
  --s.count;
}
