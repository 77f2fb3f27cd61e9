#pragma once
// The "clbuf" -> "local" storage converter: reads an OpenCL image back into
// an owning local storage (the image's row pitch as stride), after the
// image's precondition events. Synchronous on the calling thread; a failing
// OpenCL call throws CLError to the caller (of Image::local()).

#include "core/image/image_storage_converter.h"
#include "core/image/local_image_storage.h"
#include "core/opencl/cl_image_storage.h"

class CLImageStorage_to_LocalImageStorage : public ImageStorageConverter {
 public:
  // Null for a storage that is no "clbuf" storage.
  std::unique_ptr<ImageStorage> convert(std::shared_ptr<ImageStorage> source) override;
  // Converts at once, calls the completion with job 0 and returns 0.
  int submit(std::shared_ptr<ImageStorage> source, Completion completion) override;
  void cancel(int) override {}

  static std::unique_ptr<LocalImageStorage> download(const CLImageStorage& source);
};
