/*
 * Runs the asynchronous download converter around a State shared by the converter, its queued
 * tasks and its posted deliveries, which hold it weakly or by copy so it can outlive the
 * converter. submit numbers a job and queues a snapshot task, run at once on the main thread or by
 * the next delivery; snapshot copies the planes into pool units, asks the download thread to read
 * them and appends the job to pending. Each finished download posts a delivery, which drops
 * cancelled jobs, hands out ready jobs from the front and then runs queued tasks.
 */
#include "core/gl/gl_texture_download.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/async/main_wake.h"
#include "core/async/scheduler.h"
#include "core/gl/gl_download_thread.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_storage_converters.h"
#include "core/gl/gl_texture_storage.h"

namespace {

// The registry's converters share one pool, so units are recycled across
// Image::local() calls (each of which makes its own converter).
class SharedPoolFactory final : public ImageStorageConverterFactory {
 public:
  using ImageStorageConverterFactory::ImageStorageConverterFactory;
  std::unique_ptr<ImageStorageConverter> create() override {
    return std::make_unique<GLTextureImage_to_LocalImageStorage>(GLDownloadUnitPool::shared());
  }
};

const SharedPoolFactory downloadFactory(kGLTextureStorageKind, kLocalStorageKind);

}  // namespace

GLTextureImage_to_LocalImageStorage::GLTextureImage_to_LocalImageStorage(std::shared_ptr<GLDownloadUnitPool> pool)
    : state_(std::make_shared<State>(std::move(pool))) {}

GLTextureImage_to_LocalImageStorage::~GLTextureImage_to_LocalImageStorage() {
  if (isMainThread()) {
    // Perhaps from a completion: the delivery sees the flag and stops.
    state_->alive.store(false);
    return;
  }
  // Waits until a running delivery ends; deliveries posted later see alive cleared and return.
  MutexLocker wait(state_->delivering);
  state_->alive.store(false);
}

const std::shared_ptr<GLDownloadUnitPool>& GLTextureImage_to_LocalImageStorage::pool() const { return state_->pool; }

std::unique_ptr<ImageStorage> GLTextureImage_to_LocalImageStorage::convert(std::shared_ptr<ImageStorage> source) {
  if (!isMainThread()) return ImageStorageConverter::convert(std::move(source));
  const auto* textures = dynamic_cast<const GLTextureImage_ImageStorage*>(source.get());
  if (!textures) return nullptr;
  return readBackTextures(*textures);
}

int GLTextureImage_to_LocalImageStorage::submit(std::shared_ptr<ImageStorage> source, Completion completion) {
  State& s = *state_;
  int number = 0;
  {
    MutexLocker lock(s.mutex);
    s.submitRate.tick();
    // Numbers start at 1 and are handed out under the same lock that queues the task, so queue
    // order is job order.
    number = s.nextJob++;
    s.queued.insert(number);
    s.tasks.push_back([state = std::weak_ptr<State>(state_), number, source = std::move(source),
                       completion = std::move(completion)]() mutable {
      if (auto locked = state.lock()) snapshot(locked, number, source, std::move(completion));
    });
  }
  // runTasks runs every queued task in order, including ones submitted earlier from other threads;
  // elsewhere the posted delivery runs them at its end.
  if (isMainThread())
    runTasks(state_);
  else
    postDelivery(state_);
  return number;
}

void GLTextureImage_to_LocalImageStorage::cancel(int job) {
  State& s = *state_;
  {
    MutexLocker lock(s.mutex);
    const bool pending =
        std::any_of(s.pending.begin(), s.pending.end(), [job](const Job& j) { return j.number == job; });
    // An unknown or already delivered job is ignored, so cancelled holds only live numbers. The
    // delivery is posted so a cancelled pending job is removed even if none of its downloads posts
    // again.
    if (!pending && !s.queued.count(job)) return;
    s.cancelled.insert(job);
  }
  // The delivery drops it and returns its units.
  postDelivery(state_);
}

void GLTextureImage_to_LocalImageStorage::snapshot(const std::shared_ptr<State>& state, int number,
                                                   const std::shared_ptr<ImageStorage>& source,
                                                   Completion completion) {
  State& s = *state;
  Job job;
  job.number = number;
  job.completion = std::move(completion);
  {
    MutexLocker lock(s.mutex);
    s.queued.erase(number);
    // A job cancelled before its snapshot ends here, without its completion.
    if (s.cancelled.erase(number)) return;
  }
  if (const auto* textures = dynamic_cast<const GLTextureImage_ImageStorage*>(source.get())) {
    GLScope scope;
    if (scope.ready()) {
      GLDownloadUnits units;
      // Stops at the first undefined plane or when the units run out, so a one-plane image takes
      // one unit and YUV420 three.
      for (std::size_t i = 0; i < units.size() && textures->plane(int(i)); ++i) {
        const GLTextureImageRef& plane = textures->plane(int(i));
        units[i] = s.pool->take(plane);
        if (units[i]->prepare(plane)) LUMARO_INFO(lcGl) << "texture download, force re-init";
      }
      // The copies (and their fences) must reach the GPU before another
      // context waits for them.
      glFlush();
      const std::weak_ptr<State> notify = state;
      for (const auto& unit : units)
        if (unit)
          GLDownloadThread::instance().download(unit, [notify] {
            if (auto locked = notify.lock()) postDelivery(locked);
          });
      job.result = std::make_unique<GLPixelBuffer_ImageStorage>(textures->format(), textures->width(),
                                                                textures->height(), textures->regions(),
                                                                std::move(units), s.pool);
    }
  }
  // Failed when the source is no texture storage or no GL scope was ready.
  const bool failed = !job.result;
  {
    // Tasks are queued under the lock that numbers the jobs and run in
    // queue order, so jobs arrive here in job order.
    MutexLocker lock(s.mutex);
    s.pending.push_back(std::move(job));
  }
  // A failed job is deliverable now; the others when their downloads post.
  if (failed) postDelivery(state);
}

bool GLTextureImage_to_LocalImageStorage::frontDeliverable(State& s) {
  if (s.pending.empty()) return false;
  const Job& front = s.pending.front();
  // Later ready jobs wait behind an unfinished front: if job 4 finishes before job 3, nothing is
  // delivered until 3 is ready, then both go in one delivery.
  return !front.result || front.result->checkReady();
}

void GLTextureImage_to_LocalImageStorage::postDelivery(const std::shared_ptr<State>& state) {
  {
    MutexLocker lock(state->mutex);
    if (state->deliveryPosted) return;
    state->deliveryPosted = true;
  }
  postToMain([state] { deliver(state); });
}

void GLTextureImage_to_LocalImageStorage::poll() {
  const std::shared_ptr<State> state = state_;  // a completion may destroy this converter
  deliver(state);
}

void GLTextureImage_to_LocalImageStorage::deliver(const std::shared_ptr<State>& state) {
  State& s = *state;
  {
    MutexLocker lock(s.mutex);
    // Cleared before the work, so a download finishing during this delivery posts another.
    s.deliveryPosted = false;
  }
  // A completion that runs a nested loop must not deliver out of order; the
  // delivery it interrupted goes on afterwards.
  if (s.inDelivery || !s.alive.load()) return;
  MutexLocker gate(s.delivering);
  s.inDelivery = true;
  while (s.alive.load()) {
    Job job;
    std::vector<Job> dropped;  // released outside the lock
    std::string line;
    {
      MutexLocker lock(s.mutex);
      for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (s.cancelled.erase(it->number)) {
          dropped.push_back(std::move(*it));
          it = s.pending.erase(it);
        } else {
          ++it;
        }
      }
      if (!frontDeliverable(s)) break;
      job = std::move(s.pending.front());
      s.pending.pop_front();
      // A result whose download failed is delivered as null.
      if (job.result && job.result->failed()) job.result.reset();
      if (job.result) s.pool->addStorage(job.result.get());
      if (s.completeRate.tick())
        line = "convert fps: submit " + std::to_string(s.submitRate.rate()) + " complete " +
               std::to_string(s.completeRate.rate());
    }
    if (!line.empty()) LUMARO_INFO(lcGl) << line;
    // The completion runs outside the lock: it may submit, cancel or destroy the converter, and
    // the loop then checks alive again.
    job.completion(job.number, std::move(job.result));
  }
  s.inDelivery = false;
  // Snapshots submitted from other threads are taken only while the converter lives.
  if (s.alive.load()) runTasks(state);
}

void GLTextureImage_to_LocalImageStorage::runTasks(const std::shared_ptr<State>& state) {
  std::deque<std::function<void()>> tasks;
  {
    MutexLocker lock(state->mutex);
    // Tasks queued while these run wait in State for the next run.
    tasks.swap(state->tasks);
  }
  for (auto& task : tasks) task();
}
