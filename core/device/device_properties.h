#pragma once
// A device's settings as named properties for the UI: each property feeds
// one of four typed futures (the kind's); setting a writable property's
// future writes the device. Main thread only.

#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

struct DeviceProperty {
  std::string device;  // the device's name
  std::string key;
  // The kind's future carries the value; the other three hold 0, 0.0, false
  // and an empty text. Copies share the futures.
  ValueFuture_<int> intValue;
  ValueFuture_<double> realValue;
  ValueFuture_<bool> flagValue;
  ValueFuture_<std::string> textValue;

  bool operator==(const DeviceProperty& o) const {
    return device == o.device && key == o.key && intValue == o.intValue && realValue == o.realValue &&
           flagValue == o.flagValue && textValue == o.textValue;
  }
};

struct DevicePropertySet {
  std::vector<DeviceProperty> properties;  // in the device's order

  // The property with this key, or null.
  const DeviceProperty* find(const std::string& key) const {
    for (const DeviceProperty& p : properties)
      if (p.key == key) return &p;
    return nullptr;
  }
  bool operator==(const DevicePropertySet& o) const { return properties == o.properties; }
};

// Keys of one sensor's own values start with "sensor<n>_", n = 1 for the
// first sensor.
inline std::string sensorKeyPrefix(int sensor) { return "sensor" + std::to_string(sensor + 1) + "_"; }

class DevicePropertiesImpl : public DeviceInterfaceImpl {
 public:
  virtual Future_<DevicePropertySet> properties() = 0;
};

}  // namespace DeviceInterfaces
