#pragma once
// PanoManualCalibScreen, the screen "panomanualcalib" ("Manual Pano
// Calibration"): the operator adjusts the camera's seams while watching the
// stitched mosaic without colour processing (seams are judged on raw
// intensities). Each of the four seams has an overlap (x) and a vertical
// offset (y) in whole pixels; the spin boxes show them with one decimal and
// a value that is not whole is rounded to the nearest pixel. Edits change
// the active preset of the camera's calibration at once, so the next
// stitched frame shows them; "Save" writes the record to the camera. "Auto"
// finds the seams from the picture content (AutoSeamCalibration) and puts
// what it found into the active preset, for the operator to check and save.
// "Save" reads the record back and says whether the camera kept it. While a
// take records the camera on display, the seams, presets and "Auto" are
// refused (the take's picture must not change shape part-way) and the
// screen says why; watching and saving stay allowed. The menu entry
// "&Camera" / "Manual Pano Calibration ..." opens the screen. Main thread.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"
#include "qt/screen/screen.h"

class AutoSeamCalibration;
class CameraFeed;
class PanoDisplay;
class QDoubleSpinBox;
class QWidget;
class UIFunc;
class Ui_PanoManualCalibScreen;

namespace DeviceInterfaces {
class PanoCalibImpl;
}

class PanoManualCalibScreen : public Screen {
  Q_OBJECT

 public:
  static constexpr int kValueLimit = 300;  // pixels either way

  explicit PanoManualCalibScreen(QWidget* parent = nullptr);
  ~PanoManualCalibScreen() override;

  const ValueFuture_<std::string>& selectedDevice() const;
  const Future_<DeviceRef>& openDevice() const;
  // What the canvas shows: the stitched frames while a camera is present.
  const Future_<ImageFrame>& displayFrames() const;
  // True while an automatic calibration runs.
  const Future_<bool>& autoRunning() const { return autoRunning_; }
  // True while a take records the camera on display: edits are refused.
  const Future_<bool>& editsLocked() const { return locked_; }

  // The pixels a spin box value in thousandths stands for: the nearest
  // whole pixel.
  static int pixelsFromThousandths(int thousandths);

 private:
  void bindSeam(QDoubleSpinBox* box, int seam, int component);
  void bindPresets();
  // The calibration of the camera on display, or null.
  std::shared_ptr<DeviceInterfaces::PanoCalibImpl> calib() const;
  bool locked() const { return locked_ && locked_.isReady() && locked_.value(); }
  void save();
  void showSaveOutcome(int active, const std::vector<int>& values);
  void dropSaveCheck();
  // Enables what may change the calibration now, says why not otherwise.
  void bindEditLock(std::initializer_list<QWidget*> editors);
  void startAuto();
  void showAutoOutcome();
  void dropAuto();

  std::unique_ptr<Ui_PanoManualCalibScreen> ui_;
  std::unique_ptr<CameraFeed> feed_;
  std::unique_ptr<PanoDisplay> panorama_;
  ValueFuture_<int> presetChoice_;
  FutureHandle presetWatch_;
  std::unique_ptr<AutoSeamCalibration> autoRun_;
  UIFunc* autoWatch_ = nullptr;  // a child of this screen, following autoRun_
  ValueFuture_<bool> autoRunning_;
  Future_<bool> locked_;
  // The read-back of the last save, and its watcher (a child of this screen).
  Future_<std::vector<std::uint8_t>> saveCheck_;
  UIFunc* saveWatch_ = nullptr;
};
