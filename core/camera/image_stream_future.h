#pragma once
// What a screen holds to show a camera: the stream of the device that a
// device future (usually the open future) currently holds, followed while
// the screen's execution context is enabled. A disabled context drops the
// device's stream, so stitching runs only for screens on display; a new
// device (the camera re-plugged) is followed at the next poll. Main thread
// only.

#include <memory>

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"

namespace DeviceInterfaces {

class ImageStreamFutureImpl : public FutureImpl {
 public:
  // Takes the current context's enabled flag.
  explicit ImageStreamFutureImpl(Future_<DeviceRef> device);
  ~ImageStreamFutureImpl() override;

  void activate() override;
  void poll() override;
  void stop() override;
  bool isReady() const override { return hasFrame_; }
  // ImageFrame: the latest stitched frame.
  void* value() override { return &latest_; }

  // The device followed now (empty when none).
  const DeviceRef& followedDevice() const { return followed_; }

 private:
  void drop();

  Future_<bool> enabled_;
  Future_<DeviceRef> device_;
  DeviceRef followed_;
  Future_<ImageFrame> inner_;
  FutureHandle innerWatch_;
  // The watcher's way back to this object; nulled when it is dropped.
  std::shared_ptr<ImageStreamFutureImpl*> link_;
  ImageFrame latest_;
  bool hasFrame_ = false;
};

}  // namespace DeviceInterfaces

Future_<ImageFrame> makeImageStreamFuture(Future_<DeviceRef> device);
