#pragma once
// Keeps an image listener attached to the camera at a path across unplugs:
// when the path leaves the device list the listener is detached and the
// device let go; when it comes back the camera is opened again. Main thread
// only; call tick() after every application tick.

#include <string>

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/device/image_events.h"

class CameraFollower {
 public:
  // `listener` must outlive the follower.
  CameraFollower(std::string path, ImageEvents* listener);
  ~CameraFollower();
  CameraFollower(const CameraFollower&) = delete;
  CameraFollower& operator=(const CameraFollower&) = delete;

  // Opens the camera, waiting up to `timeoutMs`; false when it did not open.
  bool open(int timeoutMs);
  void tick();
  bool attached() const { return bool(device_); }

 private:
  void attach(DeviceRef device);
  void detach();

  std::string path_;
  ImageEvents* listener_;
  DeviceRef device_;
  Future_<std::vector<std::string>> listing_;
  Future_<DeviceRef> reopening_;
};
