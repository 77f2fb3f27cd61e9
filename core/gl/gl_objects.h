#pragma once
// Deleting GL objects from whichever thread drops the last reference.
//
// Textures, buffers, programs and shaders are shared by every context of the
// display's share group, so any GL thread may delete them. A thread without
// a context (a worker releasing the last handle of an image) cannot: its
// objects wait for the next scope of a GL thread. Framebuffers belong to the
// one context that made them and are deleted only while that context is
// current; those of a context that goes away die with it.

#include <cstdint>

enum class GLObjectKind { Texture, Buffer, Program, Shader };

// A serial number of the context current on the calling thread, 0 for none.
// Numbers are never reused, so a new context at a dead one's address never
// inherits its framebuffers.
using GLContextKey = std::uint64_t;
GLContextKey currentGLContextKey();

// Any thread. Deletes at once when the thread can make GL calls.
void deleteGLObject(GLObjectKind kind, unsigned name);
// Any thread. Deletes at once when `context` is current here, else the next
// time it is; nothing when the context is gone.
void deleteGLFramebuffer(GLContextKey context, unsigned name);

// Runs the deletions that wait for this thread's current context. Called by
// GLScope when it makes a context current.
void runPendingGLDeletes();
// Drops the framebuffers waiting for a context that is being destroyed.
void forgetGLContext(GLContextKey context);
