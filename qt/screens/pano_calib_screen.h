#pragma once
// PanoCalibScreen, the screen "panodisplay" ("Panorama Display"): the
// operator picks a camera and watches its live panorama, stitched and
// colour-processed, on a canvas with a navigator. The screen holds no image
// logic; it wires futures from the device list to the canvas:
//
//   selected device -> open device -> stitched stream -> colour stage ->
//   texture -> RGB texture -> image renderer on the canvas's view
//
// A chosen camera that is unplugged counts as absent ("No camera is
// connected.") until it is back. The toolbar opens the colour controls
// (colour cameras only) and the sensor controls; its recording widgets are
// present but not wired yet. The stages run only while the screen's context
// is enabled. Main thread.

#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"
#include "qt/screen/screen.h"

class PanoBlendingSettingLink;
class Ui_PanoCalibScreen;

class PanoCalibScreen : public Screen {
  Q_OBJECT

 public:
  explicit PanoCalibScreen(QWidget* parent = nullptr);
  ~PanoCalibScreen() override;

  // The chosen device's path, empty when none.
  const ValueFuture_<std::string>& selectedDevice() const { return selected_; }
  // The chosen device while the device list offers it, else empty.
  const Future_<std::string>& presentDevice() const { return present_; }
  const Future_<DeviceRef>& openDevice() const { return open_; }
  // Stitched frames of the chosen camera (before colour processing).
  const Future_<ImageFrame>& stitchedFrames() const { return stitched_; }
  // What the canvas shows (after colour processing).
  const Future_<ImageFrame>& displayFrames() const { return display_; }

 private:
  void buildDisplayChain(int view);

  std::unique_ptr<Ui_PanoCalibScreen> ui_;
  std::unique_ptr<PanoBlendingSettingLink> blending_;
  Future_<std::vector<std::string>> devices_;
  ValueFuture_<std::string> selected_;
  Future_<std::string> present_;
  Future_<DeviceRef> open_;
  Future_<ImageFrame> stitched_;
  Future_<ImageFrame> display_;
  FutureHandle renderers_;
  FutureHandle warmUp_;  // the GL stages run once per opened camera
};
