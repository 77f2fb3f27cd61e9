#pragma once
// UIBindPopupSensorControls: the controls button of a camera screen. Each
// press replaces the popup shown before with a new DevicePropertiesWidget
// for the property set of the device that the device future holds, placed
// under the button and kept inside the screen. A popup without a form is
// not shown. Main thread only.

#include <QObject>
#include <QPointer>

#include "core/async/future.h"
#include "core/device/device_properties.h"
#include "core/device/device_ref.h"
#include "qt/sensor_controls/device_properties_widget.h"

class QAbstractButton;

class UIBindPopupSensorControls : public QObject {
  Q_OBJECT

 public:
  // A child of `button`; `device` is usually the screen's open future.
  UIBindPopupSensorControls(QAbstractButton* button, Future_<DeviceRef> device);
  ~UIBindPopupSensorControls() override;

  // The popup of the last press while it lives, else null.
  DevicePropertiesWidget* popup() const { return popup_; }
  const Future_<DeviceInterfaces::DevicePropertySet>& propertySet() const { return set_; }

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  Future_<DeviceInterfaces::DevicePropertySet> set_;
  QPointer<DevicePropertiesWidget> popup_;
};
