#pragma once
// The GL context hooks and the GL scope.
//
// The GL layer never creates windows or contexts itself: the display side
// installs four hooks that make a context current around GL work and create
// per-thread contexts sharing objects with the display. Every piece of GL
// work runs inside a GLScope; nested scopes cost a counter increment.

#include <functional>

// Opaque handle of a per-thread context made by the create hook.
using GLContextHandle = void*;

struct GLHooks {
  // Makes a context current on the calling thread (the given thread context,
  // or the display's with none); true when the matching release is due.
  std::function<bool(GLContextHandle)> acquire;
  // Undoes acquire.
  std::function<void(GLContextHandle)> release;
  // A context sharing objects with the display's, with its own surface.
  std::function<GLContextHandle()> createThreadContext;
  // Destroys a context made by createThreadContext.
  std::function<void(GLContextHandle)> destroyThreadContext;
};

// Replaces all four hooks. Any thread; normally the first canvas.
void installGLHooks(GLHooks hooks);
bool glHooksInstalled();

// Through the installed hooks; null / nothing without them.
GLContextHandle createThreadGLContext();
void destroyThreadGLContext(GLContextHandle handle);

// The context handle the calling thread's scopes acquire (null: the
// display's context). A thread that owns a context sets it once after
// creating it and clears it before destroying it.
void setThreadGLContext(GLContextHandle handle);
GLContextHandle threadGLContext();

// Loads the GL entry points (GLEW) once per process. Needs a current
// context; true once loaded. A failure is reported once on the error stream.
bool initGLEntryPoints();

// Holds a GL context current on this thread for its lifetime.
class GLScope {
 public:
  GLScope();
  ~GLScope();
  GLScope(const GLScope&) = delete;
  GLScope& operator=(const GLScope&) = delete;

  // Whether GL calls may be made: hooks are installed and the entry points
  // are loaded. Operations skip their GL work when this is false.
  bool ready() const { return ready_; }

 private:
  bool ready_ = false;
};
