/*
 * Copies an OpenCL image back into an owning local storage. convert checks the storage kind and
 * passes it to download, and submit simply calls convert and delivers the result at once as job 0.
 * The read waits on the source's precondition events, and the event it creates is released through
 * EventHolder.
 */
#include "core/opencl/cl_image_download.h"

#include <utility>

#include "core/opencl/cl_error.h"

namespace {

const ImageStorageConverterFactory_<CLImageStorage_to_LocalImageStorage> registration(kCLBufferStorageKind,
                                                                                      kLocalStorageKind);

// Releases an event however the read ends.
struct EventHolder {
  cl_event event = nullptr;
  ~EventHolder() {
    if (event) clReleaseEvent(event);
  }
};

}  // namespace

std::unique_ptr<LocalImageStorage> CLImageStorage_to_LocalImageStorage::download(const CLImageStorage& source) {
  auto local = std::make_unique<LocalImageStorage>(source.format(), source.width(), source.height(),
                                                   std::int32_t(source.rowPitch()));
  local->regions() = source.regions();
  // An empty image has nothing to read, and OpenCL rejects a zero-sized read region.
  if (source.width() == 0 || source.height() == 0) return local;
  const std::size_t origin[3] = {0, 0, 0};
  const std::size_t region[3] = {std::size_t(source.width()), std::size_t(source.height()), 1};
  const std::vector<cl_event>& wait = source.precondition();
  EventHolder read;
  CHECK_CL(clEnqueueReadImage(source.context()->queue(), source.image(), CL_FALSE, origin, region,
                              std::size_t(local->stride(0)), 0, local->plane(0), cl_uint(wait.size()),
                              wait.empty() ? nullptr : wait.data(), &read.event));
  // The read is enqueued without blocking and then waited for here, so the pixels are complete on
  // return. EventHolder releases the event even if the wait throws.
  CHECK_CL(clWaitForEvents(1, &read.event));
  return local;
}

std::unique_ptr<ImageStorage> CLImageStorage_to_LocalImageStorage::convert(std::shared_ptr<ImageStorage> source) {
  const auto* image = dynamic_cast<const CLImageStorage*>(source.get());
  // Any other storage kind gives null rather than an exception.
  return image ? download(*image) : nullptr;
}

int CLImageStorage_to_LocalImageStorage::submit(std::shared_ptr<ImageStorage> source, Completion completion) {
  completion(0, convert(std::move(source)));
  return 0;
}
