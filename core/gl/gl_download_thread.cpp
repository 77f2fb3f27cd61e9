/*
 * Runs one worker thread that drains a queue of read requests. download captures a unit's texture,
 * format, share group and fence under mutex_ and wakes the worker. The worker makes or reuses a
 * context of that group, waits for the fence, reads the texture into the unit's staging buffer and
 * marks the unit done. The singleton is built under instanceMutex and torn down by stopInstance.
 * That teardown stops the worker and waits for it to release its context before joining.
 */
#include "core/gl/gl_download_thread.h"

#include <GL/glew.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/async/clock.h"
#include "core/gl/gl_formats.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"

namespace {

Mutex instanceMutex;
GLDownloadThread* instancePointer LUMARO_GUARDED_BY(instanceMutex) = nullptr;

}  // namespace

GLDownloadThread& GLDownloadThread::instance() {
  MutexLocker lock(instanceMutex);
  if (!instancePointer) {
    instancePointer = new GLDownloadThread;
    // The thread's context must go while the window system is still there.
    if (QCoreApplication::instance())
      qAddPostRoutine(stopInstance);
    else
      std::atexit(stopInstance);
  }
  return *instancePointer;
}

void GLDownloadThread::stopInstance() {
  GLDownloadThread* t = nullptr;
  {
    MutexLocker lock(instanceMutex);
    // The pointer is cleared under the lock before deletion, so a later instance() call builds a
    // new thread instead of reaching the dying one.
    t = std::exchange(instancePointer, nullptr);
  }
  delete t;
}

GLDownloadThread::GLDownloadThread() : thread_([this] { run(); }) {}

GLDownloadThread::~GLDownloadThread() {
  {
    MutexLocker lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // Making a context may need the GUI thread (the canvas hook makes its
  // surfaces there): keep serving its queued calls until the worker is out.
  const bool guiThread = QCoreApplication::instance() && QThread::currentThread() == qApp->thread();
  // Polls with 1 ms sleeps instead of joining at once. On the GUI thread, this keeps delivering
  // the queued meta-calls that the worker may be waiting on.
  while (!exited_.load(std::memory_order_acquire)) {
    if (guiThread) QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thread_.join();
}

void GLDownloadThread::download(std::shared_ptr<GLDownloadUnit> unit, std::function<void()> done) {
  Request r;
  r.done = std::move(done);
  // A negative texture name becomes 0.
  r.texture = unit->snapshot ? unsigned(std::max(unit->snapshot->name(), 0)) : 0;
  r.format = unit->format;
  r.group = unit->group;
  // The fence moves into the request and the unit is left without one, so only the worker deletes
  // it.
  r.fence = std::exchange(unit->fence, nullptr);
  r.unit = std::move(unit);
  std::string line;
  {
    MutexLocker lock(mutex_);
    requests_.push_back(std::move(r));
    // The rate line is built under the lock but logged only after the lock is released.
    if (submitted_.tick())
      line = "download fps: submit " + std::to_string(submitted_.rate()) + " complete " +
             std::to_string(finished_.rate());
  }
  wake_.notify_one();
  if (!line.empty()) LUMARO_INFO(lcGl) << line;
}

void GLDownloadThread::run() {
  while (true) {
    Request r;
    {
      MutexLocker lock(mutex_);
      wake_.wait(lock, [&]() LUMARO_REQUIRES(mutex_) { return stop_ || !requests_.empty(); });
      // Stop takes priority over queued work: requests still queued are dropped without their done
      // callbacks running.
      if (stop_) break;
      r = std::move(requests_.front());
      requests_.pop_front();
    }
    // Without a context sharing the request's group, the unit finishes as failed, so its waiter is
    // still released.
    if (contextFor(r.group))
      read(r);
    else
      finish(r, true);
  }
  // The context is released and destroyed on this thread before exited_ is set, which the
  // destructor waits for.
  if (context_) {
    setThreadGLContext(nullptr);
    destroyThreadGLContext(context_);
  }
  exited_.store(true, std::memory_order_release);
}

bool GLDownloadThread::contextFor(GLShareGroupKey group) {
  // Reuses the current context when its group matches; otherwise it tries at most two fresh
  // contexts, each replacing the last.
  if (context_ && contextGroup_ == group) return true;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (context_) {
      setThreadGLContext(nullptr);
      destroyThreadGLContext(context_);
      context_ = nullptr;
    }
    context_ = createThreadGLContext();
    if (!context_) break;
    setThreadGLContext(context_);
    GLScope scope;
    // A context whose scope is not ready counts as group 0.
    contextGroup_ = scope.ready() ? currentGLShareGroupKey() : 0;
    if (contextGroup_ == group) return true;
  }
  LUMARO_WARNING(lcGl) << "texture download: no GL context that shares the texture";
  return false;
}

void GLDownloadThread::read(const Request& r) {
  GLDownloadUnit& unit = *r.unit;
  GLScope scope;
  if (!scope.ready()) return finish(r, true);
  // Clears stale errors so the check after the read reports only this read's error.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (r.fence) {
    const GLsync fence = static_cast<GLsync>(r.fence);
    GLenum waited = GL_TIMEOUT_EXPIRED;
    while (waited == GL_TIMEOUT_EXPIRED) waited = glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000);
    glDeleteSync(fence);
  }
  GLint width = 0;
  GLint height = 0;
  GLint alignment = 4;
  glBindTexture(GL_TEXTURE_2D, r.texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  if (alignment < 1) alignment = 1;
  // Rows are padded to GL_PACK_ALIGNMENT. For example, width 101 at 1 byte per pixel with
  // alignment 4 gives 104 bytes a row.
  const std::size_t rowBytes =
      (std::size_t(width) * std::size_t(bytesPerPixel(r.format)) + std::size_t(alignment) - 1) /
      std::size_t(alignment) * std::size_t(alignment);
  const std::size_t size = rowBytes * std::size_t(height);
  if (size == 0) LUMARO_WARNING(lcGl) << "texture " << r.texture << " info: " << width << " " << height << " " << 0;
  unit.staging.resize(size);
  const GLenum pixelFormat = glPixelFormat(r.format);
  if (size && pixelFormat) {
    DurationMeasure timing("gl_download");
    glGetTexImage(GL_TEXTURE_2D, 0, pixelFormat, GL_UNSIGNED_BYTE, unit.staging.data());
    timing.finish();
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR)
    LUMARO_WARNING(lcGl) << "texture download: GL error 0x" << std::hex << error << " reading texture " << std::dec
                         << r.texture;
  unit.rowBytes = std::int32_t(rowBytes);
  // A format with no GL pixel format finishes as failed even when no GL error occurred.
  finish(r, error != GL_NO_ERROR || !pixelFormat);
}

void GLDownloadThread::finish(const Request& request, bool failed) {
  // failed is written before done is released, so whoever acquires done also sees failed.
  request.unit->failed = failed;
  request.unit->done.store(true, std::memory_order_release);
  {
    MutexLocker lock(mutex_);
    finished_.tick();
  }
  if (request.done) request.done();
}
