#pragma once
// An open libusb device with interface 0 claimed.

#include <map>
#include <memory>

#include "core/usb/usb_device.h"

struct libusb_device_handle;
class LibusbContext;
class LibusbEndpoint;

class LibusbDevice : public UsbDevice {
 public:
  LibusbDevice(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle, UsbDeviceInfo info,
               int controlPacketSize);
  ~LibusbDevice() override;

  const UsbDeviceInfo& info() const override { return info_; }
  int controlMaxPacketSize() const override { return controlPacketSize_; }
  int alternateSetting() override;
  bool selectAlternateSetting(int setting) override;
  int controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data, std::size_t length,
                int timeoutMs) override;
  int controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                 std::size_t length, int timeoutMs) override;
  UsbBulkInEndpoint* bulkInEndpoint(std::uint8_t address) override;

 private:
  int vendorRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                    std::size_t length, int timeoutMs);

  std::shared_ptr<LibusbContext> context_;  // outlives the handle
  libusb_device_handle* handle_;
  UsbDeviceInfo info_;
  int controlPacketSize_;
  int altSetting_ = 0;  // last one selected; what endpoint lookups read
  // Endpoints live as long as the device: transfers made on them may be
  // held across alternate-setting changes.
  std::map<std::uint8_t, std::unique_ptr<LibusbEndpoint>> endpoints_;
};
