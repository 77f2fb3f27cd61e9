/*
 * Presents finished download units as the planes of a non-owning local storage. checkReady polls
 * the units' done flags under the mutex and sets the planes the first time all are done. The
 * destructor tells the reaper that this storage is gone and then hands every unit back to it.
 */
#include "core/gl/gl_pixel_buffer_storage.h"

#include <utility>

GLPixelBuffer_ImageStorage::GLPixelBuffer_ImageStorage(ImageFormat format, std::int32_t width, std::int32_t height,
                                                       const ImageRegions& regions, GLDownloadUnits units,
                                                       std::shared_ptr<GLPixelBufferReaper> reaper)
    : LocalImageStorage(false, format, width, height, 0, nullptr, nullptr, regions),
      units_(std::move(units)),
      reaper_(std::move(reaper)) {}

GLPixelBuffer_ImageStorage::~GLPixelBuffer_ImageStorage() {
  if (!reaper_) return;
  // The reaper hears that this storage is gone before its units come back.
  reaper_->forgetStorage(this);
  for (auto& unit : units_)
    if (unit) reaper_->returnUnit(std::move(unit));
}

bool GLPixelBuffer_ImageStorage::checkReady() {
  MutexLocker lock(mutex_);
  if (ready_) return true;
  for (const auto& unit : units_)
    if (unit && !unit->done.load(std::memory_order_acquire)) return false;
  // Stops at the first empty slot, so at most three planes are set.
  for (int i = 0; i < 3 && units_[std::size_t(i)]; ++i) {
    GLDownloadUnit& unit = *units_[std::size_t(i)];
    if (unit.failed) failed_ = true;
    // An empty staging buffer gives a null plane.
    setPlane(i, unit.staging.empty() ? nullptr : unit.staging.data(), unit.rowBytes);
  }
  ready_ = true;
  return true;
}

bool GLPixelBuffer_ImageStorage::failed() const {
  MutexLocker lock(mutex_);
  return failed_;
}
