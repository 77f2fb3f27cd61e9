/*
 * Implements the manual seam calibration screen. A CameraFeed supplies the present device, its
 * open handle and its stitched frames, and PanoDisplay draws those frames without the colour
 * stage. Each spin box reads a seam value in pixels through fetchProxy, shows it in thousandths
 * and writes edits back through calib(). locked_, built from the recorder's state, gates edits,
 * presets and Auto. save() writes the record, then reads it back through the EEPROM interface and
 * compares. A UIFunc child watches each Auto run and each save check; dropAuto() and
 * dropSaveCheck() delete those watchers whenever the present camera changes.
 */
#include "qt/screens/pano_manual_calib_screen.h"

#include <QDoubleSpinBox>
#include <QMainWindow>
#include <cmath>
#include <vector>

#include "core/async/function_future.h"
#include "core/camera/auto_seam_calibration.h"
#include "core/camera/calib_record.h"
#include "core/camera/follow_future.h"
#include "core/device/device.h"
#include "core/device/eeprom.h"
#include "core/device/fetch_proxy.h"
#include "core/device/pano_calib.h"
#include "qt/bind/uibind_action.h"
#include "qt/bind/uibind_double_spinbox.h"
#include "qt/bind/uibind_signal.h"
#include "qt/bind/uibind_simple_combobox.h"
#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/screen/screen_init_call.h"
#include "qt/screens/camera_feed.h"
#include "qt/screens/pano_display.h"
#include "qt/sensor_controls/uibind_popup_sensor_controls.h"
#include "ui_pano_manual_calib_screen.h"

using DeviceInterfaces::PanoCalibImpl;

namespace {

// The factory registers the screen under "panomanualcalib", which is the name the menu action
// pushes.
ScreenFactory_<PanoManualCalibScreen> panomanualcalibFactory("panomanualcalib");

void addCalibrationMenu(QMainWindow* window) {
  bindAction(window, 100, "&Camera", "Manual Pano Calibration ...", "", {}, [] {
    if (ScreenContainer* screens = ScreenContainer::instance()) screens->push("panomanualcalib");
  });
}

// The menu entry is added through an init call registered under the name "panotest".
ScreenInitCall panotestInit("panotest", addCalibrationMenu);

// Three presets until a camera says otherwise.
constexpr int kDefaultPresets = 3;

// Names a seam after the two sensors it joins, counting from 1: seam 0 gives "S1 - S2" and seam 3
// gives "S4 - S5".
std::string seamName(int seam) {
  return "S" + std::to_string(seam + 1) + " - S" + std::to_string(seam + 2);
}

}  // namespace

PanoManualCalibScreen::PanoManualCalibScreen(QWidget* parent)
    : Screen(parent), ui_(std::make_unique<Ui_PanoManualCalibScreen>()), autoRunning_(makeValueFuture(false)) {
  ui_->setupUi(this);
  setTitle("Manual Pano Calibration");
  bindSignal(ui_->back_button, "clicked()", [] {
    if (ScreenContainer* screens = ScreenContainer::instance()) screens->pop();
  });

  feed_ = std::make_unique<CameraFeed>(ui_->device_list);
  panorama_ = std::make_unique<PanoDisplay>(ui_->c3d);
  // Rows are seams 0 to 3 and columns are components 0 (x) and 1 (y), in the order bindSeam
  // receives them.
  QDoubleSpinBox* boxes[4][2] = {{ui_->s0x, ui_->s0y}, {ui_->s1x, ui_->s1y}, {ui_->s2x, ui_->s2y}, {ui_->s3x, ui_->s3y}};
  feed_->bindPresence(this, ui_->no_camera_label, {ui_->controls_button, ui_->save_button});
  // bindEditLock sets locked_, which the Auto wiring below copies and locked() reads, so it has to
  // run before them.
  bindEditLock({ui_->preset_combobox, ui_->s0x, ui_->s0y, ui_->s1x, ui_->s1y, ui_->s2x, ui_->s2y, ui_->s3x, ui_->s3y});

  new UIBindPopupSensorControls(ui_->controls_button, feed_->openDevice());
  for (int s = 0; s < 4; ++s)
    for (int c = 0; c < 2; ++c) bindSeam(boxes[s][c], s, c);
  bindSignal(ui_->save_button, "clicked()", [this] { save(); });
  bindPresets();

  // Auto: while a camera is present and no run is going on. A run belongs
  // to the camera it started on; another camera drops it.
  Future_<std::string> present = feed_->presentDevice();
  Future_<bool> running = autoRunning_;
  Future_<bool> locked = locked_;
  uiFunc(this, {present, running, locked}, [this, present, running, locked]() {
    const bool shown = present.isReady() && !present.value().empty();
    ui_->auto_button->setEnabled(shown && !running.value() && !locked.value());
  });
  // last starts empty, so the first present camera counts as a change. Any change, including to no
  // camera, drops the Auto run and the pending save check, so their outcomes never land on another
  // camera.
  uiFunc(this, present, [this, present, last = std::string()]() mutable {
    const std::string now = present.isReady() ? present.value() : std::string();
    if (now == last) return;
    last = now;
    dropAuto();
    dropSaveCheck();
  });
  bindSignal(ui_->auto_button, "clicked()", [this] { startAuto(); });

  // The seams are judged on the mosaic as the sensors deliver it.
  panorama_->draw(feed_->presentFrames());
}

// The watchers are deleted before the run is reset, so nothing is left following the run when it
// goes.
PanoManualCalibScreen::~PanoManualCalibScreen() {
  delete saveWatch_;
  delete autoWatch_;
  autoRun_.reset();
}

const ValueFuture_<std::string>& PanoManualCalibScreen::selectedDevice() const { return feed_->selectedDevice(); }
const Future_<DeviceRef>& PanoManualCalibScreen::openDevice() const { return feed_->openDevice(); }
const Future_<ImageFrame>& PanoManualCalibScreen::displayFrames() const { return feed_->presentFrames(); }

// Rounds halves away from zero (std::lround): 12500 gives 13, -12500 gives -13 and 12499 gives 12.
int PanoManualCalibScreen::pixelsFromThousandths(int thousandths) { return int(std::lround(thousandths / 1000.0)); }

// Presence is checked first, so nothing is written to a chosen camera that the device list no
// longer offers, whatever the open device still holds.
std::shared_ptr<PanoCalibImpl> PanoManualCalibScreen::calib() const {
  const Future_<std::string>& present = feed_->presentDevice();
  if (!present.isReady() || present.value().empty()) return nullptr;
  const Future_<DeviceRef>& open = feed_->openDevice();
  return open.isReady() ? getInterface<PanoCalibImpl>(open.value().get()) : nullptr;
}

void PanoManualCalibScreen::bindSeam(QDoubleSpinBox* box, int seam, int component) {
  // The box works in pixels, so the range is -300 to 300.
  box->setRange(-kValueLimit, kValueLimit);
  Future_<int> pixels =
      fetchProxy<PanoCalibImpl>(feed_->openDevice(), [seam, component](PanoCalibImpl& c) { return c.value(seam, component); });
  // The binding works in thousandths: a camera value of 12 pixels becomes 12000 and shows as 12.0.
  Future_<int> thousandths = followFuture<int>(pixels, [](int v) { return v * 1000; });
  // A typed 12.4 arrives as 12400 and is written as 12 pixels. While edits are locked, or when
  // there is no calibration, nothing is written.
  new UIBindDoubleSpinBox(box, thousandths, [this, seam, component](int shown) {
    if (locked()) return;
    if (auto c = calib()) c->setValue(seam, component, pixelsFromThousandths(shown));
  });
  // A value that is not whole shows as the pixel it was rounded to once the
  // operator is done with the box.
  bindSignal(box, "editingFinished()", [box, thousandths]() {
    // A typed 12.4 stores 12, which may leave the followed value unchanged; this handler resets
    // the box to 12.0 so it does not keep showing 12.4.
    if (thousandths.isReady() && box->value() != thousandths.value() / 1000.0) box->setValue(thousandths.value() / 1000.0);
  });
}

void PanoManualCalibScreen::bindPresets() {
  const Future_<DeviceRef>& open = feed_->openDevice();
  Future_<int> count = fetchProxy<PanoCalibImpl>(open, [](PanoCalibImpl& c) { return c.presetCount(); });
  // While the count is not ready, kDefaultPresets supplies the names: 3 gives "Preset 1" to
  // "Preset 3". A count of 0 gives an empty list.
  Future_<std::vector<std::string>> items = functionFuture({count}, [count]() {
    std::vector<std::string> names;
    const int n = count.isReady() ? count.value() : kDefaultPresets;
    for (int i = 1; i <= n; ++i) names.push_back("Preset " + std::to_string(i));
    return names;
  });
  // The box follows the camera's active preset; the operator's choice makes
  // that preset active (its eight values become current).
  Future_<int> active = fetchProxy<PanoCalibImpl>(open, [](PanoCalibImpl& c) { return c.activePreset(); });
  // The choice is the combobox's 0-based index, so index 0 shows as "Preset 1". It stays at 0
  // until the camera reports its active preset.
  presetChoice_ = makeValueFuture(0);
  ValueFutureImpl<int>* choice = presetChoice_.impl();
  // presetWatch_ keeps this follower alive. It copies each active preset the camera reports into
  // the choice.
  presetWatch_ = functionFuture({active}, [active, choice]() {
    if (active.isReady()) choice->setValue(active.value());
  });
  // Only a choice that differs from the camera's active preset is written, so the copy made by
  // presetWatch_ does not select the same preset again. While edits are locked, the operator's
  // choice is not written.
  uiFunc(this, presetChoice_, [this, active]() {
    auto c = calib();
    if (c && !locked() && active.isReady() && active.value() != presetChoice_.value())
      c->selectPreset(presetChoice_.value());
  });
  new UIBindSimpleCombobox2(ui_->preset_combobox, items, presetChoice_);
}

void PanoManualCalibScreen::bindEditLock(std::initializer_list<QWidget*> editors) {
  RecordControl& control = RecordControl::instance();
  Future_<bool> recording = control.recording();
  Future_<std::string> recorded = control.recordedSource();
  Future_<std::string> present = feed_->presentDevice();
  // Locked only while recording is on and the recorded source is exactly the present camera. A
  // recording of another camera, or no camera present, leaves edits open.
  locked_ = functionFuture({recording, recorded, present}, [recording, recorded, present]() {
    return recording.value() && present.isReady() && !present.value().empty() && recorded.value() == present.value();
  });
  std::vector<QWidget*> widgets(editors);
  Future_<bool> locked = locked_;
  uiFunc(this, {present, locked}, [this, present, locked, widgets]() {
    const bool shown = present.isReady() && !present.value().empty();
    for (QWidget* w : widgets) w->setEnabled(shown && !locked.value());
    ui_->lock_label->setText(locked.value() ? "A take is recording this camera: its seams and presets cannot change "
                                              "until the take stops."
                                            : "");
    ui_->lock_label->setVisible(locked.value());
    // A run found on the picture would change it part-way through the take.
    if (locked.value() && autoRunning_.value()) dropAuto();
  });
}

void PanoManualCalibScreen::save() {
  auto c = calib();
  if (!c) return;
  // Takes the active preset and all kSeams × 2 values before the write, using 0 for any value not
  // yet ready, so they can be compared with the read-back.
  const int active = c->activePreset().isReady() ? c->activePreset().value() : 0;
  std::vector<int> values;
  for (int s = 0; s < PanoCalibRecord::kSeams; ++s)
    for (int k = 0; k < 2; ++k) {
      Future_<int> v = c->value(s, k);
      values.push_back(v.isReady() ? v.value() : 0);
    }
  c->save();
  // The record is read back after the write (the device keeps their order):
  // only what the camera then holds counts as saved.
  dropSaveCheck();
  // calib() returned non-null above, so the open device is ready here.
  auto eeprom = getInterface<DeviceInterfaces::EEPromImpl>(feed_->openDevice().value().get());
  if (!eeprom) {
    ui_->auto_label->setText("Save failed: the camera has no memory for the calibration.");
    return;
  }
  ui_->auto_label->setText("Saving ...");
  // Reads kSize bytes at the record's offset. The previous watcher was dropped above, so only this
  // read's outcome is shown.
  saveCheck_ = eeprom->read(PanoCalibRecord::kOffset, PanoCalibRecord::kSize);
  saveWatch_ = uiFunc(this, saveCheck_, [this, active, values]() { showSaveOutcome(active, values); });
}

void PanoManualCalibScreen::showSaveOutcome(int active, const std::vector<int>& values) {
  if (!saveCheck_ || !saveCheck_.isReady()) return;
  const std::vector<std::uint8_t>& bytes = saveCheck_.value();
  PanoCalibRecord stored;
  // Only a read of exactly kSize bytes is parsed; any other length is reported as no answer.
  if (bytes.size() == std::size_t(PanoCalibRecord::kSize)) stored.assign(bytes);
  if (bytes.size() != std::size_t(PanoCalibRecord::kSize))
    ui_->auto_label->setText("Save failed: the camera did not answer.");
  else if (!stored.holds(active, values))
    ui_->auto_label->setText("Save failed: the camera did not keep the calibration.");
  else
    ui_->auto_label->setText("Saved to the camera.");
}

void PanoManualCalibScreen::dropSaveCheck() {
  // Never from the check's own notification: saveWatch_ only shows it.
  delete saveWatch_;
  saveWatch_ = nullptr;
  saveCheck_.clear();
}

void PanoManualCalibScreen::startAuto() {
  // Does nothing while a run is going on, while edits are locked or when there is no calibration.
  // Otherwise dropAuto() clears a finished run and its message before the new run starts.
  if (autoRunning_.value() || locked() || !calib()) return;
  dropAuto();
  // The run works on the device that is open at the moment of the click. A later change of the
  // present camera drops the run through the follower set up in the constructor.
  autoRun_ = std::make_unique<AutoSeamCalibration>(feed_->openDevice().value());
  autoRunning_.set(true);
  ui_->auto_label->setText("Finding the seams ...");
  autoWatch_ = uiFunc(this, autoRun_->done(), [this]() { showAutoOutcome(); });
}

void PanoManualCalibScreen::showAutoOutcome() {
  // Ignores notifications that arrive before the run is done. A finished run is kept, so its
  // outcome stays readable.
  if (!autoRun_ || !autoRun_->done().value()) return;
  autoRunning_.set(false);
  const AutoSeamCalibration::Outcome& outcome = autoRun_->outcome();
  QString text;
  if (!outcome.error.empty()) {
    text = QString("Auto failed: %1.").arg(QString::fromStdString(outcome.error));
  } else {
    // Example: with 3 of 4 seams found and seam 2 missed, the text is "Auto found 3 of 4 seams."
    // followed by "S3 - S4 kept: " and that seam's reason.
    text = QString("Auto found %1 of %2 seams.").arg(outcome.found()).arg(outcome.seams.size());
    for (std::size_t s = 0; s < outcome.seams.size(); ++s)
      if (!outcome.seams[s].finding.found)
        text += QString("\n%1 kept: %2.")
                    .arg(QString::fromStdString(seamName(int(s))), QString::fromStdString(outcome.seams[s].finding.reason));
    if (outcome.found() > 0) text += "\nCheck the picture, then Save.";
  }
  ui_->auto_label->setText(text);
}

void PanoManualCalibScreen::dropAuto() {
  // Never from the run's own notification: autoWatch_ calls only
  // showAutoOutcome, which keeps the run.
  delete autoWatch_;
  autoWatch_ = nullptr;
  // The label is cleared only when a run existed, so a save message survives a drop that had no
  // run.
  if (autoRun_) {
    autoRun_.reset();
    ui_->auto_label->clear();
  }
  autoRunning_.set(false);
}
