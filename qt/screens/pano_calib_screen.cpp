#include "qt/screens/pano_calib_screen.h"

#include <algorithm>

#include "core/async/context.h"
#include "core/async/function_future.h"
#include "core/camera/image_stream_future.h"
#include "core/device/enumerate_devices.h"
#include "core/device/open_device.h"
#include "core/gl/color_stage.h"
#include "core/record/record_impl.h"
#include "qt/bind/uibind_device_list.h"
#include "qt/bind/uifunc.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "qt/record/record_control.h"
#include "qt/record/uibind_current_recording_manage.h"
#include "qt/record/uibind_record_button.h"
#include "qt/screen/screen_factory.h"
#include "qt/screens/pano_blending_setting.h"
#include "qt/screens/pano_display.h"
#include "qt/sensor_controls/uibind_popup_sensor_controls.h"
#include "ui_pano_calib_screen.h"

namespace {

ScreenFactory_<PanoCalibScreen> panodisplayFactory("panodisplay");

// The chosen device while the device list offers it, else empty. An
// unplugged camera stays chosen (so it is opened again when it comes back)
// but counts as gone until then.
Future_<std::string> presentOf(const Future_<std::string>& selected,
                               const Future_<std::vector<std::string>>& devices) {
  return functionFuture({selected, devices}, [selected, devices]() {
    if (!selected.isReady() || !devices.isReady()) return std::string();
    const std::vector<std::string>& list = devices.value();
    return std::find(list.begin(), list.end(), selected.value()) != list.end() ? selected.value() : std::string();
  });
}

// The stream's frames while a device is present; an empty frame otherwise,
// so a camera that goes away leaves no stale picture behind.
Future_<ImageFrame> framesOfPresentDevice(const Future_<std::string>& present, const Future_<ImageFrame>& stream) {
  return functionFuture({present, stream}, [present, stream]() {
    const bool shown = present.isReady() && !present.value().empty();
    return shown && stream.isReady() ? stream.value() : ImageFrame();
  });
}

}  // namespace

PanoCalibScreen::PanoCalibScreen(QWidget* parent)
    : Screen(parent), ui_(std::make_unique<Ui_PanoCalibScreen>()) {
  ui_->setupUi(this);
  setTitle("Panorama Display");
  ui_->back_button->hide();

  panorama_ = std::make_unique<PanoDisplay>(ui_->c3d);

  blending_ = std::make_unique<PanoBlendingSettingLink>();
  devices_ = makeEnumerateDevicesFuture();
  selected_ = makeValueFuture(std::string());
  new UIBindDeviceList(ui_->device_list, devices_, selected_);

  present_ = presentOf(selected_, devices_);
  Future_<std::string> present = present_;
  uiFunc(this, present, [this, present]() {
    const bool shown = present.isReady() && !present.value().empty();
    ui_->no_camera_label->setVisible(!shown);
    ui_->record_button->setEnabled(shown);
    ui_->controls_button->setEnabled(shown);
  });

  open_ = makeOpenDeviceFuture(selected_);
  stitched_ = makeImageStreamFuture(open_);

  wireRecordingAndControls();
  new UIBindPopupBayerControls(ui_->bayer_ctrls_button, isColorDeviceFuture(present_));
  display_ = panorama_->show(framesOfPresentDevice(present_, stitched_));
}

PanoCalibScreen::~PanoCalibScreen() {
  // The bindings outlive the members (they are children of the widgets); a
  // running take of this screen's recorder ends before the recorder goes.
  RecordControl::instance().detach(recorder_.get());
}

void PanoCalibScreen::wireRecordingAndControls() {
  new UIBindPopupSensorControls(ui_->controls_button, open_);

  // The recorder's one track takes the stitched mosaic, before colour
  // processing: the take keeps what the camera delivered.
  recorder_ = std::make_unique<RecordImpl>();
  // A take can start while the screen shows a camera: a hidden screen's
  // stream stops, and its take would stay empty.
  Future_<std::string> present = present_;
  Future_<bool> shown = contextEnabled();
  Future_<bool> canRecord = functionFuture({present, shown}, [present, shown]() {
    return present.isReady() && !present.value().empty() && shown.isReady() && shown.value();
  });
  new UIBindRecordButton(ui_->record_button, ui_->record_info_label, recorder_.get(), canRecord);
  new UIBindCurrentRecordingManage(ui_->recordlist_button);
  RecordTrackImpl* track = recorder_->addTrack("imagef", kImagesTrackType, Future_<std::string>());
  track->setSource(stitched_);
  track->setOwner(recorder_.get());
}
