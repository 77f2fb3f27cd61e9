#pragma once
// The result of an asynchronous texture download: a local storage (owning
// nothing) whose planes point into the staging buffers of its download
// units. When it is destroyed its units go back to the reaper for the next
// download, buffers and all.

#include <array>
#include <memory>

#include "core/async/mutex.h"
#include "core/gl/gl_download_unit.h"
#include "core/image/local_image_storage.h"

class GLPixelBuffer_ImageStorage;

// Takes back what a downloaded storage used. Any thread.
class GLPixelBufferReaper {
 public:
  virtual ~GLPixelBufferReaper() = default;
  // The unit may still be downloading; it is not handed out again before
  // it is done.
  virtual void returnUnit(std::shared_ptr<GLDownloadUnit> unit) = 0;
  // The storage is being destroyed.
  virtual void forgetStorage(const GLPixelBuffer_ImageStorage* storage) = 0;
};

using GLDownloadUnits = std::array<std::shared_ptr<GLDownloadUnit>, 3>;

// Readiness is checked by the converter's poll and guarded by mutex_; the
// planes are set once, before the storage is handed out, and only read
// afterwards.
class GLPixelBuffer_ImageStorage : public LocalImageStorage {
 public:
  // `units` holds one unit per plane to download, the first empty one
  // ending the list.
  GLPixelBuffer_ImageStorage(ImageFormat format, std::int32_t width, std::int32_t height,
                             const ImageRegions& regions, GLDownloadUnits units,
                             std::shared_ptr<GLPixelBufferReaper> reaper);
  ~GLPixelBuffer_ImageStorage() override;

  // Whether every unit has finished; the first time they have, plane i
  // becomes unit i's staging buffer with the row size of its download as
  // stride. Any thread.
  bool checkReady();
  // Ready, but a unit could not be downloaded (no GL context for the
  // download thread). Meaningful once ready.
  bool failed() const;

 private:
  mutable Mutex mutex_;
  bool ready_ LUMARO_GUARDED_BY(mutex_) = false;
  bool failed_ LUMARO_GUARDED_BY(mutex_) = false;
  GLDownloadUnits units_;
  std::shared_ptr<GLPixelBufferReaper> reaper_;
};
