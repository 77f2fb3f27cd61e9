#pragma once
// A libusb device list owned for one scope.

#include <libusb.h>

class LibusbDeviceList {
 public:
  explicit LibusbDeviceList(libusb_context* ctx) {
    ssize_t n = ctx ? libusb_get_device_list(ctx, &list_) : 0;
    ok_ = n >= 0;
    count_ = n > 0 ? n : 0;
  }
  ~LibusbDeviceList() {
    if (list_) libusb_free_device_list(list_, 1);
  }
  LibusbDeviceList(const LibusbDeviceList&) = delete;
  LibusbDeviceList& operator=(const LibusbDeviceList&) = delete;
  libusb_device* const* begin() const { return list_; }
  libusb_device* const* end() const { return list_ + count_; }
  // False when libusb could not list the devices.
  bool ok() const { return ok_; }

 private:
  libusb_device** list_ = nullptr;
  ssize_t count_ = 0;
  bool ok_ = false;
};
