#pragma once
// The download units of a texture-download converter: a free list that
// downloaded storages return their units to, and the set of storages handed
// out and still alive. Shared by the converter and every storage it made, so
// storages may outlive the converter; the converters the registry hands out
// all share one pool, so units are recycled across Image::local() calls.
//
// Any thread may return units and forget storages; take runs on the main
// thread. mutex_ guards free_ and live_.

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include "core/async/mutex.h"
#include "core/gl/gl_pixel_buffer_storage.h"

class GLDownloadUnitPool : public GLPixelBufferReaper {
 public:
  // The pool of the converters made through the registry.
  static std::shared_ptr<GLDownloadUnitPool> shared();

  // A unit for `plane`: a free one last prepared for it (no rebuild), else
  // the most recently returned free one, else a new one. Units still
  // downloading are passed over. Main thread, inside a GL scope.
  std::shared_ptr<GLDownloadUnit> take(const GLTextureImageRef& plane);

  // A storage was handed out.
  void addStorage(const GLPixelBuffer_ImageStorage* storage);

  void returnUnit(std::shared_ptr<GLDownloadUnit> unit) override;
  void forgetStorage(const GLPixelBuffer_ImageStorage* storage) override;

  std::size_t freeUnits() const;
  std::size_t liveStorages() const;

 private:
  mutable Mutex mutex_;
  std::vector<std::shared_ptr<GLDownloadUnit>> free_ LUMARO_GUARDED_BY(mutex_);
  std::set<const GLPixelBuffer_ImageStorage*> live_ LUMARO_GUARDED_BY(mutex_);
};
