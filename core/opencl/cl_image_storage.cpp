/*
 * Owns an OpenCL 2-D image together with the events that must complete before it is read. create
 * makes the image and queries its row pitch, setPrecondition swaps in new events, and the
 * destructor releases every event it still holds and then the image.
 */
#include "core/opencl/cl_image_storage.h"

#include <utility>

#include "core/opencl/cl_error.h"

CLImageStorage::CLImageStorage(std::shared_ptr<CLContext> context, ImageFormat format, std::int32_t width,
                               std::int32_t height, const ImageRegions& regions, cl_mem image,
                               std::size_t rowPitch, std::vector<cl_event> precondition)
    : ImageStorage(kCLBufferStorageKind),
      context_(std::move(context)),
      format_(format),
      width_(width),
      height_(height),
      regions_(regions),
      image_(image),
      rowPitch_(rowPitch),
      precondition_(std::move(precondition)) {}

CLImageStorage::~CLImageStorage() {
  releaseEvents();
  if (image_) clReleaseMemObject(image_);
}

void CLImageStorage::releaseEvents() {
  for (cl_event e : precondition_) clReleaseEvent(e);
  // The vector is emptied so that released events are never released a second time, whether by a
  // later call or by the destructor.
  precondition_.clear();
}

void CLImageStorage::setPrecondition(std::vector<cl_event> events) {
  // The old events are released first because the storage holds one reference to each of them.
  releaseEvents();
  precondition_ = std::move(events);
}

std::unique_ptr<CLImageStorage> CLImageStorage::create(std::shared_ptr<CLContext> context, ImageFormat format,
                                                       std::int32_t width, std::int32_t height,
                                                       const ImageRegions& regions) {
  // GRAY8 uses this default of one 8-bit normalised channel; RGBA32 only changes the channel
  // order.
  cl_image_format f{CL_R, CL_UNORM_INT8};
  if (format == RGBA32)
    f.image_channel_order = CL_RGBA;
  else if (format != GRAY8)
    CHECK_CL(CL_IMAGE_FORMAT_NOT_SUPPORTED);
  cl_image_desc desc{};
  desc.image_type = CL_MEM_OBJECT_IMAGE2D;
  desc.image_width = std::size_t(width);
  desc.image_height = std::size_t(height);
  cl_int status = CL_SUCCESS;
  cl_mem image = clCreateImage(context->context(), CL_MEM_READ_WRITE, &f, &desc, nullptr, &status);
  CHECK_CL(status);
  std::size_t pitch = 0;
  status = clGetImageInfo(image, CL_IMAGE_ROW_PITCH, sizeof pitch, &pitch, nullptr);
  // The image has no owner yet, so it is released here before CHECK_CL throws.
  if (status != CL_SUCCESS) clReleaseMemObject(image);
  CHECK_CL(status);
  return std::make_unique<CLImageStorage>(std::move(context), format, width, height, regions, image, pitch);
}
