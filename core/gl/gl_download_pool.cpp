/*
 * Keeps reusable download units in a free list, together with the set of live storages, and
 * accesses both only under mutex_. take picks a unit, while storages call returnUnit and
 * forgetStorage back.
 */
#include "core/gl/gl_download_pool.h"

#include <utility>

std::shared_ptr<GLDownloadUnitPool> GLDownloadUnitPool::shared() {
  // Never destroyed: its textures must not be released after GL is gone.
  static auto* pool = new std::shared_ptr<GLDownloadUnitPool>(std::make_shared<GLDownloadUnitPool>());
  return *pool;
}

std::shared_ptr<GLDownloadUnit> GLDownloadUnitPool::take(const GLTextureImageRef& plane) {
  MutexLocker lock(mutex_);
  auto chosen = free_.end();
  // Scans from the newest free unit. Busy units are skipped, the first that fits wins, and the
  // newest idle one is kept as fallback. Example: free_ = [A fits, B other, C busy] skips C,
  // remembers B, then picks A.
  for (auto it = free_.rbegin(); it != free_.rend(); ++it) {
    if ((*it)->busy()) continue;
    if ((*it)->fits(plane)) {
      chosen = std::prev(it.base());
      break;
    }
    if (chosen == free_.end()) chosen = std::prev(it.base());
  }
  // With no idle free unit, a new, unprepared one is made.
  if (chosen == free_.end()) return std::make_shared<GLDownloadUnit>();
  std::shared_ptr<GLDownloadUnit> unit = std::move(*chosen);
  free_.erase(chosen);
  return unit;
}

void GLDownloadUnitPool::addStorage(const GLPixelBuffer_ImageStorage* storage) {
  MutexLocker lock(mutex_);
  live_.insert(storage);
}

void GLDownloadUnitPool::returnUnit(std::shared_ptr<GLDownloadUnit> unit) {
  MutexLocker lock(mutex_);
  free_.push_back(std::move(unit));
}

void GLDownloadUnitPool::forgetStorage(const GLPixelBuffer_ImageStorage* storage) {
  MutexLocker lock(mutex_);
  live_.erase(storage);
}

std::size_t GLDownloadUnitPool::freeUnits() const {
  MutexLocker lock(mutex_);
  return free_.size();
}

std::size_t GLDownloadUnitPool::liveStorages() const {
  MutexLocker lock(mutex_);
  return live_.size();
}
