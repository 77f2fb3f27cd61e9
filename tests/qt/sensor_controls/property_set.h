#pragma once
// Hand-made property sets shaped like the camera's.

#include <initializer_list>
#include <string>

#include "core/device/device_properties.h"

// A property of `device` and `key` with fresh futures (int 0, flag false).
DeviceInterfaces::DeviceProperty makeProperty(const std::string& device, const std::string& key);

// The camera's eleven keys for `device`, minus `without`.
DeviceInterfaces::DevicePropertySet cameraSet(const std::string& device, const std::string& without = "");

// The sets of several devices, one after the other.
DeviceInterfaces::DevicePropertySet joined(std::initializer_list<DeviceInterfaces::DevicePropertySet> sets);
