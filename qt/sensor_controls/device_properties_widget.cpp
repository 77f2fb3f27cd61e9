/*
 * A popup that keeps a factory-built form in step with a property-set future. On each update it
 * scores the registered factories against the current set. It rebuilds the form only when the
 * chosen factory name, the set's device list or the set itself differ from what the current form
 * was built for. Otherwise the existing form is kept, and its own bindings follow the property
 * values.
 */
#include "qt/sensor_controls/device_properties_widget.h"

#include <QVBoxLayout>
#include <utility>

#include "qt/bind/uifunc.h"
#include "qt/sensor_controls/device_property_ui.h"

using DeviceInterfaces::DevicePropertySet;

DevicePropertiesWidget::DevicePropertiesWidget(Future_<DevicePropertySet> set, QWidget* parent)
    : QWidget(parent, Qt::Popup), set_(std::move(set)), layout_(new QVBoxLayout(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  layout_->setContentsMargins(0, 0, 0, 0);
  uiFunc(this, set_, [this]() { update(); });
}

DevicePropertiesWidget::~DevicePropertiesWidget() = default;

void DevicePropertiesWidget::update() {
  const DevicePropertySet set = set_.isReady() ? set_.value() : DevicePropertySet();
  const std::string chosen = DevicePropertyUIFactory::choose(set);
  std::vector<std::string> devices = propertySetDevices(set);
  if (form_ && chosen == factoryName_ && devices == devices_ && set == shown_) return;

  // The old form is deleted and the remembered choice cleared first. This way a failed create
  // leaves no stale state that the next comparison could match.
  delete form_.data();
  factoryName_.clear();
  devices_.clear();
  shown_ = DevicePropertySet();
  DevicePropertyUIFactory* factory = DevicePropertyUIFactory::find(chosen);
  form_ = factory ? factory->create(this, set) : nullptr;
  // Reached when no factory has the chosen name or its create returns null.
  if (!form_) {
    hide();
    return;
  }
  factoryName_ = chosen;
  devices_ = std::move(devices);
  shown_ = set;
  resize(form_->size());
  layout_->addWidget(form_);
}
