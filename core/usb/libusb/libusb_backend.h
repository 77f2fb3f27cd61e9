#pragma once
// Real USB devices through libusb-1.0: listing (with the serial strings
// cached per bus address) and opening.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/async/mutex.h"
#include "core/usb/usb_backend.h"

class LibusbContext;
struct libusb_device;
struct libusb_device_descriptor;

class LibusbBackend : public UsbBackend {
 public:
  // `onChange` runs on the event thread when a device comes or goes.
  explicit LibusbBackend(std::function<void()> onChange);
  ~LibusbBackend() override;

  bool available() const { return context_ != nullptr; }
  using UsbBackend::list;
  bool list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out) override;
  bool owns(const std::string& path) const override;
  std::unique_ptr<UsbDevice> open(const UsbDeviceInfo& info) override;

 private:
  using BusAddress = std::pair<int, int>;

  std::string serialOf(libusb_device* dev, const libusb_device_descriptor& desc);
  void reportOpenFailure(const std::string& path, const char* what);

  std::shared_ptr<LibusbContext> context_;  // null when libusb is unusable

  // Guards serials_ and lastOpenFailure_ (any thread that lists or opens).
  Mutex mutex_;
  // Serial strings by bus and address: a device keeps its address until it
  // is unplugged, so each device is opened for its serial only once.
  std::map<BusAddress, std::string> serials_ LUMARO_GUARDED_BY(mutex_);
  std::string lastOpenFailure_ LUMARO_GUARDED_BY(mutex_);
};
