#pragma once
// Deleting GL objects from whichever thread drops the last reference.
//
// Textures, buffers, programs and shaders belong to the share group of the
// context that made them, so any GL thread of that group may delete them. A
// thread without a context of the group (a worker releasing the last handle
// of an image, or the main thread after its canvas went away) cannot: its
// objects wait for the next scope of that group, and die with the group when
// it goes away first. A name must never be deleted in another group, where
// the same number may stand for a live object. Framebuffers belong to the
// one context that made them and are deleted only while that context is
// current; those of a context that goes away die with it.

#include <cstdint>

enum class GLObjectKind { Texture, Buffer, Program, Shader };

// A serial number of the context current on the calling thread, 0 for none.
// Numbers are never reused, so a new context at a dead one's address never
// inherits its framebuffers.
using GLContextKey = std::uint64_t;
GLContextKey currentGLContextKey();

// A serial number of the share group of the context current on the calling
// thread, 0 for none. Never reused either: a group made after every context
// of an old one was destroyed gets a new number, and nothing made in the old
// group (compiled shaders, textures) is taken for one of its objects.
using GLShareGroupKey = std::uint64_t;
GLShareGroupKey currentGLShareGroupKey();
// Any thread. Whether the group is gone, and its objects with it.
bool glShareGroupGone(GLShareGroupKey group);

// Any thread. Deletes at once when the thread can make GL calls in `group`,
// else the next time it can; nothing when the group is gone.
void deleteGLObject(GLShareGroupKey group, GLObjectKind kind, unsigned name);
// Any thread. Deletes at once when `context` is current here, else the next
// time it is; nothing when the context is gone.
void deleteGLFramebuffer(GLContextKey context, unsigned name);

// Runs the deletions that wait for this thread's current context and its
// share group. Called by GLScope when it makes a context current.
void runPendingGLDeletes();
// Drops the framebuffers waiting for a context that is being destroyed.
void forgetGLContext(GLContextKey context);
// Drops the objects waiting for a share group that is being destroyed.
void forgetGLShareGroup(GLShareGroupKey group);
