#pragma once
// The USB devices the FX3 driver serves and the device type each is listed
// as.

#include <cstdint>
#include <string>
#include <vector>

#include "core/usb/usb_device.h"

struct FX3DeviceType {
  std::uint16_t vendorId;
  std::uint16_t productId;
  const char* type;  // null ends the table
};

// Searched in order; ends with an all-zero row.
extern const FX3DeviceType kFX3DeviceTypes[];

// The device type of a USB device, or null when the driver does not serve it.
const char* fx3DeviceType(std::uint16_t vendorId, std::uint16_t productId);
// Whether `type` is a device type of the table.
bool fx3KnownType(const std::string& type);
// The IDs of the table, for listing.
std::vector<UsbId> fx3UsbIds();
