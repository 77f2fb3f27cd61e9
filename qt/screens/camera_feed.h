#pragma once
// What every camera screen wires the same way: the device list bound to the
// chosen device, whether that device is present, the opened device and its
// stitched stream, and a canvas view with a navigator that draws a chain of
// frames. A chosen camera that is unplugged counts as absent until it is
// back, and is then opened anew; a camera that goes away leaves no stale
// picture behind. The stream runs only while the screen's context is
// enabled. Main thread.

#include <QObject>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"

class Canvas3D;
class QComboBox;
class QWidget;

class CameraFeed {
 public:
  // Binds `deviceList` and adds one whole-canvas view with a navigator.
  // Both widgets must outlive the feed's bindings (they are their parents).
  CameraFeed(QComboBox* deviceList, Canvas3D* canvas);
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
  // Draws `frames` on the view: frame -> texture -> RGB texture -> image
  // renderer.
  void display(const Future_<ImageFrame>& frames);

 private:
  Canvas3D* canvas_;
  int view_;
  Future_<std::vector<std::string>> devices_;
  ValueFuture_<std::string> selected_;
  Future_<std::string> present_;
  Future_<DeviceRef> open_;
  Future_<ImageFrame> stitched_;
  Future_<ImageFrame> presentFrames_;
  FutureHandle renderers_;
};
