#include "qt/screens/pano_calib_screen.h"

#include "core/gl/color_stage.h"
#include "qt/color/color_settings.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "qt/screen/screen_factory.h"
#include "qt/screens/camera_feed.h"
#include "qt/screens/pano_blending_setting.h"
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

  blending_ = std::make_unique<PanoBlendingSettingLink>();
  feed_ = std::make_unique<CameraFeed>(ui_->device_list, ui_->c3d);
  feed_->bindPresence(this, ui_->no_camera_label, {ui_->record_button, ui_->controls_button});

  new UIBindPopupSensorControls(ui_->controls_button, feed_->openDevice());
  new UIBindPopupBayerControls(ui_->bayer_ctrls_button, isColorDeviceFuture(feed_->presentDevice()));
  display_ = colorStageFuture(feed_->presentFrames(), colorSettings());
  feed_->display(display_);
}

PanoCalibScreen::~PanoCalibScreen() = default;

const ValueFuture_<std::string>& PanoCalibScreen::selectedDevice() const { return feed_->selectedDevice(); }
const Future_<std::string>& PanoCalibScreen::presentDevice() const { return feed_->presentDevice(); }
const Future_<DeviceRef>& PanoCalibScreen::openDevice() const { return feed_->openDevice(); }
const Future_<ImageFrame>& PanoCalibScreen::stitchedFrames() const { return feed_->stitchedFrames(); }
