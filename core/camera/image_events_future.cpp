#include "core/camera/image_events_future.h"

#include "core/device/device.h"

ImageEventsFutureImpl::ImageEventsFutureImpl(DeviceRef device) : device_(std::move(device)) {
  if (device_) device_->addImageListener(this);
}

ImageEventsFutureImpl::~ImageEventsFutureImpl() {
  if (device_) device_->removeImageListener(this);
}

void ImageEventsFutureImpl::onImage(const ImageFrame& frame) {
  ready_ = true;
  latest_ = frame;
  // A listener may drop the last handle to this future.
  addRef();
  notifyListeners(this);
  release();
}
