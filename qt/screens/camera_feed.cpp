#include "qt/screens/camera_feed.h"

#include <QComboBox>
#include <QPointer>
#include <QWidget>
#include <vector>

#include "core/async/function_future.h"
#include "core/camera/image_stream_future.h"
#include "core/device/enumerate_devices.h"
#include "core/device/open_device.h"
#include "core/device/present_device.h"
#include "qt/bind/uibind_device_list.h"
#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"

namespace {

bool isPresent(const Future_<std::string>& present) { return present.isReady() && !present.value().empty(); }

}  // namespace

CameraFeed::CameraFeed(QComboBox* deviceList) {
  devices_ = makeEnumerateDevicesFuture();
  selected_ = makeValueFuture(std::string());
  new UIBindDeviceList(deviceList, devices_, selected_);
  // A take is one camera: no screen changes cameras while one records.
  Future_<bool> recording = RecordControl::instance().recording();
  uiFunc(deviceList, recording, [deviceList, recording] {
    deviceList->setEnabled(!recording.value());
    deviceList->setToolTip(recording.value() ? QStringLiteral("Stop the take to change cameras") : QString());
  });
  present_ = presentDeviceFuture(selected_, devices_);
  // Fed by the present camera rather than the chosen one: a camera that
  // went away (unplugged, or restarting after a firmware upgrade) comes
  // back as a new device, which only a new path opens.
  open_ = makeOpenDeviceFuture(present_);
  stitched_ = makeImageStreamFuture(open_);

  Future_<std::string> present = present_;
  Future_<ImageFrame> stream = stitched_;
  presentFrames_ = functionFuture({present, stream}, [present, stream]() {
    return isPresent(present) && stream.isReady() ? stream.value() : ImageFrame();
  });
}

void CameraFeed::bindPresence(QObject* parent, QWidget* label, std::initializer_list<QWidget*> widgets) const {
  Future_<std::string> present = present_;
  QPointer<QWidget> shownLabel(label);
  std::vector<QPointer<QWidget>> targets(widgets.begin(), widgets.end());
  uiFunc(parent, present, [present, shownLabel, targets]() {
    const bool shown = isPresent(present);
    if (shownLabel) shownLabel->setVisible(!shown);
    for (const auto& w : targets)
      if (w) w->setEnabled(shown);
  });
}
