#include "core/gl/gl_objects.h"

#include <GL/glew.h>

#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/gl/gl_hooks.h"

namespace {

std::mutex pendingMutex;  // guards pendingShared and pendingFramebuffers
std::vector<std::pair<GLObjectKind, GLuint>> pendingShared;
std::map<GLContextKey, std::vector<GLuint>> pendingFramebuffers;
std::set<GLContextKey> deadContexts;  // keys of contexts that went away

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

void deleteGLObject(GLObjectKind kind, unsigned name) {
  if (mayOpenScope()) {
    GLScope scope;
    if (scope.ready()) {
      deleteNow(kind, name);
      return;
    }
  }
  std::lock_guard<std::mutex> lock(pendingMutex);
  pendingShared.emplace_back(kind, name);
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
  std::lock_guard<std::mutex> lock(pendingMutex);
  if (!deadContexts.count(context)) pendingFramebuffers[context].push_back(name);
}

void forgetGLContext(GLContextKey context) {
  std::lock_guard<std::mutex> lock(pendingMutex);
  pendingFramebuffers.erase(context);
  deadContexts.insert(context);
}

void runPendingGLDeletes() {
  std::vector<std::pair<GLObjectKind, GLuint>> shared;
  std::vector<GLuint> framebuffers;
  const GLContextKey current = currentGLContextKey();
  {
    std::lock_guard<std::mutex> lock(pendingMutex);
    if (pendingShared.empty() && pendingFramebuffers.empty()) return;
    shared.swap(pendingShared);
    auto it = pendingFramebuffers.find(current);
    if (it != pendingFramebuffers.end()) {
      framebuffers.swap(it->second);
      pendingFramebuffers.erase(it);
    }
  }
  for (const auto& [kind, name] : shared) deleteNow(kind, name);
  if (!framebuffers.empty()) glDeleteFramebuffers(GLsizei(framebuffers.size()), framebuffers.data());
}
