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
// connected.") until it is back. The toolbar starts and stops recording
// (with its status line), opens the recording list, the colour controls
// (colour cameras only) and the sensor controls, switches the exposure
// instruments (histograms, clipping overlay) and saves snapshots; while the
// screen is current the status bar shows its rates and the pixel probe
// (LiveStatus). The screen's recorder records the stitched frames before
// colour processing. The stages run only while the screen's context is
// enabled. Main thread.

#include <memory>
#include <string>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/image/image_frame.h"
#include "qt/screen/screen.h"

class CameraFeed;
class ExposureInstruments;
class LiveStatus;
class PanoBlendingSettingLink;
class PanoDisplay;
class RecordImpl;
class SnapshotControl;
class Ui_PanoCalibScreen;

class PanoCalibScreen : public Screen {
  Q_OBJECT

 public:
  explicit PanoCalibScreen(QWidget* parent = nullptr);
  ~PanoCalibScreen() override;

  // The chosen device's path, empty when none.
  const ValueFuture_<std::string>& selectedDevice() const;
  // The chosen device while the device list offers it, else empty.
  const Future_<std::string>& presentDevice() const;
  const Future_<DeviceRef>& openDevice() const;
  // Stitched frames of the chosen camera (before colour processing).
  const Future_<ImageFrame>& stitchedFrames() const;
  // What the canvas shows (after colour processing).
  const Future_<ImageFrame>& displayFrames() const { return display_; }
  ExposureInstruments* instruments() const { return instruments_.get(); }
  RecordImpl* recorder() const { return recorder_.get(); }
  // The frame on screen before the colour stage (what a snapshot saves).
  const Future_<ImageFrame>& shownFrames() const;
  // The status bar's rates and pixel probe, and the snapshot button's work.
  LiveStatus* status() const { return status_.get(); }
  SnapshotControl* snapshot() const { return snapshot_; }

  void shown() override;
  void hidden() override;

 private:
  // The controls button, the record button and its status line, the
  // recording list button, and the recorder with its track.
  void wireRecordingAndControls();

  std::unique_ptr<Ui_PanoCalibScreen> ui_;
  std::unique_ptr<PanoBlendingSettingLink> blending_;
  std::unique_ptr<CameraFeed> feed_;
  std::unique_ptr<PanoDisplay> panorama_;
  std::unique_ptr<RecordImpl> recorder_;
  std::unique_ptr<ExposureInstruments> instruments_;
  std::unique_ptr<LiveStatus> status_;
  SnapshotControl* snapshot_ = nullptr;  // owned by its button
  Future_<ImageFrame> display_;
};
