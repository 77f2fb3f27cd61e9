#pragma once
// What every camera screen wires the same way: the device list bound to the
// chosen device, whether that device is present, the opened device and its
// stitched stream (PanoDisplay draws it). A chosen camera that is unplugged
// counts as absent until it is back, and is then opened anew; a camera that
// goes away leaves no stale picture behind. While a take records the device
// list is disabled ("Stop the take to change cameras"). The stream runs only
// while the screen's context is enabled. Main thread.

#include <QObject>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"

class QComboBox;
class QWidget;

class CameraFeed {
 public:
  // Binds `deviceList`, which must outlive the feed's bindings (it is their
  // parent).
  explicit CameraFeed(QComboBox* deviceList);
  CameraFeed(const CameraFeed&) = delete;
  CameraFeed& operator=(const CameraFeed&) = delete;

  // The chosen device's path, empty when none.
  const ValueFuture_<std::string>& selectedDevice() const { return selected_; }
  // The chosen device while the device list offers it, else empty.
  const Future_<std::string>& presentDevice() const { return present_; }
  // The present camera's device (the last one opened while none is).
  const Future_<DeviceRef>& openDevice() const { return open_; }
  // Stitched frames of the chosen camera.
  const Future_<ImageFrame>& stitchedFrames() const { return stitched_; }
  // The stitched frames while the camera is present, an empty frame otherwise.
  const Future_<ImageFrame>& presentFrames() const { return presentFrames_; }

  // While `parent` lives: `label` is visible exactly while no camera is
  // present, and each of `widgets` is enabled exactly while one is.
  void bindPresence(QObject* parent, QWidget* label, std::initializer_list<QWidget*> widgets) const;

 private:
  Future_<std::vector<std::string>> devices_;
  ValueFuture_<std::string> selected_;
  Future_<std::string> present_;
  Future_<DeviceRef> open_;
  Future_<ImageFrame> stitched_;
  Future_<ImageFrame> presentFrames_;
};
