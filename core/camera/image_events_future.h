#pragma once
// The frames a device delivers to its image listeners, as a future of the
// latest frame. Main thread only.

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/device/image_events.h"
#include "core/image/image_frame.h"

class ImageEventsFutureImpl : public FutureImpl, public ImageEvents {
 public:
  // Listens to `device` until destroyed. The device is held, so that it
  // outlives the listener registration.
  explicit ImageEventsFutureImpl(DeviceRef device);
  ~ImageEventsFutureImpl() override;

  // Shares the frame's picture; notifies.
  void onImage(const ImageFrame& frame) override;
  void* value() override { return &latest_; }

 private:
  DeviceRef device_;
  ImageFrame latest_;
};
