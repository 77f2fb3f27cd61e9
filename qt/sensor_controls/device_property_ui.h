#pragma once
// Forms for a device's property set. Each form registers a factory under a
// name with a scorer that says how well the form fits a set; the sensor
// controls popup shows the form of the best-scoring factory. Factories are
// static objects; the registry is read on the main thread only.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/async/dispatch.h"
#include "core/device/device_properties.h"

// The base widget of a property form.
class DevicePropertyUI : public QWidget {
  Q_OBJECT

 public:
  explicit DevicePropertyUI(QWidget* parent = nullptr);
  ~DevicePropertyUI() override;
};

using DevicePropertySetScorer = Dispatch1<int, const DeviceInterfaces::DevicePropertySet&>;

class DevicePropertyUIFactory {
 public:
  // Joins the registry under `name` (a second factory of a name is reported
  // on the error stream and left out).
  DevicePropertyUIFactory(std::string name, std::unique_ptr<DevicePropertySetScorer> scorer);
  virtual ~DevicePropertyUIFactory();
  DevicePropertyUIFactory(const DevicePropertyUIFactory&) = delete;
  DevicePropertyUIFactory& operator=(const DevicePropertyUIFactory&) = delete;

  // A new form bound to `set`, or null.
  virtual DevicePropertyUI* create(QWidget* parent, const DeviceInterfaces::DevicePropertySet& set) = 0;

  const std::string& name() const { return name_; }
  int score(const DeviceInterfaces::DevicePropertySet& set) const;

  // The registered factory of `name`, or null.
  static DevicePropertyUIFactory* find(const std::string& name);
  // The name of the factory with the highest score for `set`; the first
  // (in name order) wins ties, so a factory scoring 0 is still chosen.
  // Empty when none is registered.
  static std::string choose(const DeviceInterfaces::DevicePropertySet& set);

 private:
  std::string name_;
  std::unique_ptr<DevicePropertySetScorer> scorer_;
  bool registered_ = false;
};

template <class Form>
class DevicePropertyUIFactory_ : public DevicePropertyUIFactory {
 public:
  using DevicePropertyUIFactory::DevicePropertyUIFactory;
  DevicePropertyUI* create(QWidget* parent, const DeviceInterfaces::DevicePropertySet& set) override {
    return new Form(parent, set);
  }
};

// The names of the devices a set describes, each once, in order of first
// appearance.
std::vector<std::string> propertySetDevices(const DeviceInterfaces::DevicePropertySet& set);
