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
  // The stream to follow of a device (empty when it has none).
  using Opener = Future_<ImageFrame> (*)(DeviceImpl* device);

  // Takes the current context's enabled flag. Follows the device's
  // stitched stream, or what `open` gives; `firstFrameMilestone` (a string
  // literal, or null) is marked at the first frame.
  explicit ImageStreamFutureImpl(Future_<DeviceRef> device, Opener open = nullptr,
                                 const char* firstFrameMilestone = "first panorama");
  ~ImageStreamFutureImpl() override;

  void activate() override;
  void poll() override;
  void stop() override;
  bool isReady() const override { return hasFrame_; }
  // ImageFrame: the latest frame.
  void* value() override { return &latest_; }

  // The device followed now (empty when none).
  const DeviceRef& followedDevice() const { return followed_; }

 private:
  void drop();

  Opener open_;
  const char* milestone_;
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
// The same rules for the frames the device delivers before stitching (five
// sensor pictures as the regions of one tall picture).
Future_<ImageFrame> makeRawFrameFuture(Future_<DeviceRef> device);
