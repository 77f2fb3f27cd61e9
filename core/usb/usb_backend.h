#pragma once
// A source of USB devices behind UsbAccess (internal to the layer).

#include <memory>
#include <vector>

#include "core/usb/usb_device.h"

class UsbBackend {
 public:
  virtual ~UsbBackend() = default;
  // Devices matching `wanted` (every device when empty) into `out`; false
  // when the listing itself failed (`out` then says nothing).
  virtual bool list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) = 0;
  // The same, whatever could be listed.
  std::vector<UsbDeviceInfo> list(const std::vector<UsbId>& wanted) {
    std::vector<UsbDeviceInfo> out;
    list(wanted, out);
    return out;
  }
  virtual bool owns(const std::string& path) const = 0;
  virtual std::unique_ptr<UsbDevice> open(const UsbDeviceInfo& info) = 0;
};

bool usbIdWanted(const std::vector<UsbId>& wanted, std::uint16_t vendorId, std::uint16_t productId);
