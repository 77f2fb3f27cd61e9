#pragma once
// DevicePropertiesWidget: the sensor controls popup. It follows a future of
// a device's property set and shows the form of the best-fitting registered
// factory, rebuilt only when the chosen factory, the set's devices or the
// set's property futures change (otherwise the form's bindings follow the
// property futures themselves; a camera opened again has new ones).
// Without a form it stays hidden. Main thread only.

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_properties.h"
#include "qt/sensor_controls/device_property_ui.h"

class QVBoxLayout;

class DevicePropertiesWidget : public QWidget {
  Q_OBJECT

 public:
  // A popup window (Qt::Popup) deleted when it closes. A set future that
  // holds no value counts as an empty set.
  explicit DevicePropertiesWidget(Future_<DeviceInterfaces::DevicePropertySet> set, QWidget* parent = nullptr);
  ~DevicePropertiesWidget() override;

  // The form shown now, or null.
  DevicePropertyUI* form() const { return form_; }
  const std::string& factoryName() const { return factoryName_; }

 private:
  void update();

  Future_<DeviceInterfaces::DevicePropertySet> set_;
  std::string factoryName_;
  std::vector<std::string> devices_;
  DeviceInterfaces::DevicePropertySet shown_;  // the set the form is bound to
  QPointer<DevicePropertyUI> form_;
  QVBoxLayout* layout_;
};
