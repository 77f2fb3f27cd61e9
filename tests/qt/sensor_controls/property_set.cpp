/*
 * Builds property sets by hand for the form tests. makeProperty gives one property with fresh
 * futures. cameraSet lists the camera's eleven keys for a device, skipping one. joined
 * concatenates sets in the order given.
 */
#include "tests/qt/sensor_controls/property_set.h"

using DeviceInterfaces::DeviceProperty;
using DeviceInterfaces::DevicePropertySet;

DeviceProperty makeProperty(const std::string& device, const std::string& key) {
  // The text future is assigned after the aggregate initialisation, which leaves it as empty
  // braces.
  DeviceProperty p{device, key, makeValueFuture(0), makeValueFuture(0.0), makeValueFuture(false), {}};
  p.textValue = makeValueFuture(std::string());
  return p;
}

DevicePropertySet cameraSet(const std::string& device, const std::string& without) {
  DevicePropertySet set;
  // Each key is compared with `without` by content. With the default empty `without`, no key
  // matches, so all eleven are added.
  for (const char* key : {"exposure", "exposure_min", "exposure_max", "exposure_auto_supported", "exposure_auto",
                          "gain", "gain_min", "gain_max", "gain_auto_supported", "gain_auto",
                          "pano_blending_enabled"})
    if (key != without) set.properties.push_back(makeProperty(device, key));
  return set;
}

DevicePropertySet joined(std::initializer_list<DevicePropertySet> sets) {
  DevicePropertySet all;
  for (const DevicePropertySet& s : sets)
    all.properties.insert(all.properties.end(), s.properties.begin(), s.properties.end());
  return all;
}
