/*
 * Binds a button so that each click opens a fresh property popup, built from a set future fetched
 * from the device's properties interface. Each click replaces the previous popup.
 */
#include "qt/sensor_controls/uibind_popup_sensor_controls.h"

#include <QAbstractButton>
#include <utility>

#include "core/device/fetch_proxy.h"
#include "qt/bind/popup_placement.h"
#include "qt/sensor_controls/device_properties_widget.h"

using DeviceInterfaces::DevicePropertiesImpl;

UIBindPopupSensorControls::UIBindPopupSensorControls(QAbstractButton* button, Future_<DeviceRef> device)
    : QObject(button), button_(button) {
  set_ = fetchProxy<DevicePropertiesImpl>(std::move(device),
                                          [](DevicePropertiesImpl& p) { return p.properties(); });
  connect(button, &QAbstractButton::clicked, this, &UIBindPopupSensorControls::clicked);
}

// The QPointer is null once the popup has closed and deleted itself, so this delete is then a
// no-op.
UIBindPopupSensorControls::~UIBindPopupSensorControls() { delete popup_.data(); }

void UIBindPopupSensorControls::clicked() {
  // Closes any popup still open from an earlier click before building the new one.
  delete popup_.data();
  auto* popup = new DevicePropertiesWidget(set_, button_);
  // A widget with no form means no factory fitted the set; it is discarded rather than shown
  // empty.
  if (!popup->form()) {
    delete popup;
    return;
  }
  popup_ = popup;
  popup->move(popupPositionBelow(button_, popup->size()));
  popup->show();
}
