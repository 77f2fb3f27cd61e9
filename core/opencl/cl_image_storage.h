#pragma once
// The "clbuf" image storage: pixels in an OpenCL image object of a context,
// with the events that must complete before the image may be read (the
// kernels that write it). Releasing the storage releases the image and the
// events.

#include <CL/cl.h>

#include <memory>
#include <vector>

#include "core/image/image_storage.h"
#include "core/opencl/cl_context.h"

class CLImageStorage : public ImageStorage {
 public:
  // Takes over `image` and `precondition` (one reference each). `rowPitch`
  // is the bytes per row of the image's data.
  CLImageStorage(std::shared_ptr<CLContext> context, ImageFormat format, std::int32_t width, std::int32_t height,
                 const ImageRegions& regions, cl_mem image, std::size_t rowPitch,
                 std::vector<cl_event> precondition = {});
  ~CLImageStorage() override;

  // A new image of undefined contents on `context`: GRAY8 as one 8-bit
  // channel, RGBA32 as four; other formats have no OpenCL image format of
  // bytes and throw CLError (CL_IMAGE_FORMAT_NOT_SUPPORTED), like any
  // failing call.
  static std::unique_ptr<CLImageStorage> create(std::shared_ptr<CLContext> context, ImageFormat format,
                                                std::int32_t width, std::int32_t height,
                                                const ImageRegions& regions = {});

  ImageFormat format() const override { return format_; }
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  ImageRegions& regions() override { return regions_; }
  const ImageRegions& regions() const override { return regions_; }

  const std::shared_ptr<CLContext>& context() const { return context_; }
  cl_mem image() const { return image_; }
  std::size_t rowPitch() const { return rowPitch_; }
  const std::vector<cl_event>& precondition() const { return precondition_; }
  // Replaces the events a reader waits for, taking them over.
  void setPrecondition(std::vector<cl_event> events);

 private:
  void releaseEvents();

  std::shared_ptr<CLContext> context_;
  ImageFormat format_;
  std::int32_t width_;
  std::int32_t height_;
  ImageRegions regions_;
  cl_mem image_;
  std::size_t rowPitch_;
  std::vector<cl_event> precondition_;
};
