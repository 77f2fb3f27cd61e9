/*
 * Assembles the panorama screen from shared parts. CameraFeed supplies the device, presence and
 * frames, and PanoDisplay draws the present frames. ExposureInstruments and LiveStatus read the
 * same feed, and a RecordImpl records the stitched frames. Presence gates the record, controls and
 * snapshot buttons, and shown() and hidden() attach and detach the status labels. The feed is
 * built before everything that reads its futures, and status_ before the snapshot callback that
 * calls it.
 */
#include "qt/screens/pano_calib_screen.h"

#include <QMainWindow>

#include "core/async/context.h"
#include "core/async/function_future.h"
#include "core/gl/color_stage.h"
#include "core/record/record_impl.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "qt/record/record_control.h"
#include "qt/record/uibind_current_recording_manage.h"
#include "qt/record/uibind_record_button.h"
#include "qt/screen/screen_factory.h"
#include "qt/screens/camera_feed.h"
#include "qt/screens/display_warm_up.h"
#include "qt/screens/exposure_instruments.h"
#include "qt/screens/live_status.h"
#include "qt/screens/pano_blending_setting.h"
#include "qt/screens/pano_display.h"
#include "qt/screens/snapshot_control.h"
#include "qt/sensor_controls/uibind_popup_sensor_controls.h"
#include "ui_pano_calib_screen.h"

namespace {

ScreenFactory_<PanoCalibScreen> panodisplayFactory("panodisplay");

}  // namespace

PanoCalibScreen::PanoCalibScreen(QWidget* parent)
    : Screen(parent), ui_(std::make_unique<Ui_PanoCalibScreen>()) {
  ui_->setupUi(this);
  setTitle("Panorama Display");
  ui_->back_button->hide();

  panorama_ = std::make_unique<PanoDisplay>(ui_->c3d);
  blending_ = std::make_unique<PanoBlendingSettingLink>();
  feed_ = std::make_unique<CameraFeed>(ui_->device_list);
  // Without a present camera, the no-camera label shows and the record and controls buttons are
  // disabled.
  feed_->bindPresence(this, ui_->no_camera_label, {ui_->record_button, ui_->controls_button});

  wireRecordingAndControls();
  new UIBindPopupBayerControls(ui_->bayer_ctrls_button, isColorDeviceFuture(feed_->presentDevice()));
  instruments_ = std::make_unique<ExposureInstruments>(this, ui_->horizontalLayout, ui_->device_list,
                                                       ui_->verticalLayout, feed_->presentDevice(),
                                                       feed_->openDevice());
  // Taking presentFrames means a camera that goes away leaves an empty picture; the clipping
  // switch is handed to the display too.
  display_ = panorama_->show(feed_->presentFrames(), clippingShown());
  panorama_->warmUp(warmUpFrames(feed_->openDevice()));

  status_ = std::make_unique<LiveStatus>(
      ui_->c3d, LiveStatus::Sources{feed_->stitchedFrames(), panorama_->shownFrames(), display_, feed_->openDevice()});
  QPushButton* snapshotButton = makeSnapshotButton(ui_->frame);
  // The snapshot button goes just in front of the Bayer controls button.
  ui_->horizontalLayout->insertWidget(ui_->horizontalLayout->indexOf(ui_->bayer_ctrls_button), snapshotButton);
  // No label here: only the button's enabled state follows presence.
  feed_->bindPresence(this, nullptr, {snapshotButton});
  snapshot_ = new SnapshotControl(snapshotButton, panorama_->shownFrames(), feed_->presentDevice(),
                                  [this](const std::string& text) { status_->showSnapshot(text); });
}

const Future_<ImageFrame>& PanoCalibScreen::shownFrames() const { return panorama_->shownFrames(); }

// window() is the top-level widget. If it is not a QMainWindow, the cast gives null and attach()
// does nothing.
void PanoCalibScreen::shown() { status_->attach(qobject_cast<QMainWindow*>(window())); }

void PanoCalibScreen::hidden() { status_->detach(); }

PanoCalibScreen::~PanoCalibScreen() {
  // The bindings outlive the members (they are children of the widgets); a
  // running take of this screen's recorder ends before the recorder goes.
  RecordControl::instance().detach(recorder_.get());
  // Its worker stops now, so no snapshot reports to the status after it is gone.
  delete snapshot_;
}

// Forwards to the feed, for code outside this screen that follows its camera.
const ValueFuture_<std::string>& PanoCalibScreen::selectedDevice() const { return feed_->selectedDevice(); }
const Future_<std::string>& PanoCalibScreen::presentDevice() const { return feed_->presentDevice(); }
const Future_<DeviceRef>& PanoCalibScreen::openDevice() const { return feed_->openDevice(); }
const Future_<ImageFrame>& PanoCalibScreen::stitchedFrames() const { return feed_->stitchedFrames(); }

void PanoCalibScreen::wireRecordingAndControls() {
  // Sensor controls act on the open device, which stays the last one opened while no camera is
  // present.
  new UIBindPopupSensorControls(ui_->controls_button, feed_->openDevice());

  // The recorder's one track takes the stitched mosaic, before colour
  // processing: the take keeps what the camera delivered.
  recorder_ = std::make_unique<RecordImpl>();
  // A take can start while the screen shows a camera: a hidden screen's
  // stream stops, and its take would stay empty.
  Future_<std::string> present = feed_->presentDevice();
  Future_<bool> shown = contextEnabled();
  Future_<bool> canRecord = functionFuture({present, shown}, [present, shown]() {
    // Recording is allowed only with a present camera on a shown screen. For example, with a
    // camera plugged in but the screen hidden, canRecord is false.
    return present.isReady() && !present.value().empty() && shown.isReady() && shown.value();
  });
  new UIBindRecordButton(ui_->record_button, ui_->record_info_label, recorder_.get(), canRecord, present);
  new UIBindCurrentRecordingManage(ui_->recordlist_button);
  recorder_->addImagesTrack(feed_->stitchedFrames());
}
