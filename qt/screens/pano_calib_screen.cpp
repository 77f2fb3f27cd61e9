#include "qt/screens/pano_calib_screen.h"

#include <algorithm>

#include "core/async/function_future.h"
#include "core/async/latest_per_step.h"
#include "core/camera/image_stream_future.h"
#include "core/device/enumerate_devices.h"
#include "core/device/open_device.h"
#include "core/gl/color_stage.h"
#include "core/gl/texture_futures.h"
#include "qt/bind/uibind_device_list.h"
#include "qt/bind/uifunc.h"
#include "qt/canvas/complex_image_render.h"
#include "qt/color/color_settings.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "qt/screen/screen_factory.h"
#include "qt/screens/display_warm_up.h"
#include "qt/screens/pano_blending_setting.h"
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

// The textures the canvas draws, from colour-processed frames.
Future_<GLTextureImageRef> texturesOf(const Future_<ImageFrame>& display) {
  return rgbTextureFuture(frameTextureFuture(display));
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

  const int view = ui_->c3d->addView();
  ui_->c3d->setViewport(view, 0, 0, 1, 1);
  ui_->c3d->addNavigator(view);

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

  new UIBindPopupSensorControls(ui_->controls_button, open_);
  new UIBindPopupBayerControls(ui_->bayer_ctrls_button, isColorDeviceFuture(present_));
  buildDisplayChain(view);
}

PanoCalibScreen::~PanoCalibScreen() = default;

void PanoCalibScreen::buildDisplayChain(int view) {
  // The display shows only the newest frame: one colour pass per step.
  display_ = colorStageFuture(latestPerStep(framesOfPresentDevice(present_, stitched_)), colorSettings());
  auto renderers = imageRenderFuture(texturesOf(display_));
  renderers_ = renderers;
  ui_->c3d->addDelegate(view, renderers);
  // While an opened camera sets itself up, a stand-in picture goes through a
  // copy of the GL stages, all off screen: a software renderer compiles each
  // shader at its first use, which would otherwise hold up the first real
  // picture by a tenth of a second or more.
  warmUp_ = texturesOf(colorStageFuture(warmUpFrames(open_), colorSettings()));
}
