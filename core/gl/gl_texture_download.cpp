#include "core/gl/gl_texture_download.h"

#include <GL/glew.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/async/scheduler.h"
#include "core/gl/gl_download_thread.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_storage_converters.h"
#include "core/gl/gl_texture_storage.h"

namespace {

constexpr std::uint64_t kPollMicros = 10000;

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
    : pool_(std::move(pool)), poll_(kPollMicros, [this] { poll(); }) {}

GLTextureImage_to_LocalImageStorage::~GLTextureImage_to_LocalImageStorage() {
  // Off the main thread this waits for a poll in progress; on it (from a
  // completion) the poll sees the flag and stops.
  poll_.reset();
  alive_->store(false);
}

std::unique_ptr<ImageStorage> GLTextureImage_to_LocalImageStorage::convert(std::shared_ptr<ImageStorage> source) {
  if (!isMainThread()) return ImageStorageConverter::convert(std::move(source));
  const auto* textures = dynamic_cast<const GLTextureImage_ImageStorage*>(source.get());
  if (!textures) return nullptr;
  return readBackTextures(*textures);
}

int GLTextureImage_to_LocalImageStorage::submit(std::shared_ptr<ImageStorage> source, Completion completion) {
  int number = 0;
  {
    MutexLocker lock(mutex_);
    submitRate_.tick();
    number = nextJob_++;
    queued_.insert(number);
    tasks_.push_back([this, number, source = std::move(source), completion = std::move(completion)]() mutable {
      snapshot(number, source, std::move(completion));
    });
  }
  if (isMainThread()) runTasks();
  return number;
}

void GLTextureImage_to_LocalImageStorage::cancel(int job) {
  MutexLocker lock(mutex_);
  const bool pending =
      std::any_of(pending_.begin(), pending_.end(), [job](const Job& j) { return j.number == job; });
  if (pending || queued_.count(job)) cancelled_.insert(job);
}

void GLTextureImage_to_LocalImageStorage::snapshot(int number, const std::shared_ptr<ImageStorage>& source,
                                                   Completion completion) {
  Job job;
  job.number = number;
  job.completion = std::move(completion);
  {
    MutexLocker lock(mutex_);
    queued_.erase(number);
    if (cancelled_.erase(number)) return;
  }
  if (const auto* textures = dynamic_cast<const GLTextureImage_ImageStorage*>(source.get())) {
    GLScope scope;
    if (scope.ready()) {
      GLDownloadUnits units;
      for (std::size_t i = 0; i < units.size() && textures->plane(int(i)); ++i) {
        const GLTextureImageRef& plane = textures->plane(int(i));
        units[i] = pool_->take(plane);
        if (units[i]->prepare(plane)) LUMARO_INFO(lcGl) << "texture download, force re-init";
      }
      // The copies (and their fences) must reach the GPU before another
      // context waits for them.
      glFlush();
      for (const auto& unit : units)
        if (unit) GLDownloadThread::instance().download(unit);
      job.result = std::make_unique<GLPixelBuffer_ImageStorage>(textures->format(), textures->width(),
                                                                textures->height(), textures->regions(),
                                                                std::move(units), pool_);
    }
  }
  // Tasks are queued under the lock that numbers the jobs and run in queue
  // order, so jobs arrive here in job order.
  MutexLocker lock(mutex_);
  pending_.push_back(std::move(job));
}

bool GLTextureImage_to_LocalImageStorage::frontDeliverable() {
  if (pending_.empty()) return false;
  const Job& front = pending_.front();
  return !front.result || front.result->checkReady();
}

void GLTextureImage_to_LocalImageStorage::poll() {
  const std::shared_ptr<std::atomic<bool>> alive = alive_;
  while (true) {
    Job job;
    std::vector<Job> dropped;  // released outside the lock
    std::string line;
    {
      MutexLocker lock(mutex_);
      for (auto it = pending_.begin(); it != pending_.end();) {
        if (cancelled_.erase(it->number)) {
          dropped.push_back(std::move(*it));
          it = pending_.erase(it);
        } else {
          ++it;
        }
      }
      if (!frontDeliverable()) break;
      job = std::move(pending_.front());
      pending_.pop_front();
      if (job.result && job.result->failed()) job.result.reset();
      if (job.result) pool_->addStorage(job.result.get());
      if (completeRate_.tick())
        line = "convert fps: submit " + std::to_string(submitRate_.rate()) + " complete " +
               std::to_string(completeRate_.rate());
    }
    if (!line.empty()) LUMARO_INFO(lcGl) << line;
    job.completion(job.number, std::move(job.result));
    if (!alive->load()) return;
  }
  runTasks();
}

void GLTextureImage_to_LocalImageStorage::runTasks() {
  std::deque<std::function<void()>> tasks;
  {
    MutexLocker lock(mutex_);
    tasks.swap(tasks_);
  }
  for (auto& task : tasks) task();
}
