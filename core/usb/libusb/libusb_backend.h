#pragma once
// Real USB devices through libusb-1.0. Owns the libusb context and the event
// thread that completes asynchronous transfers and delivers hot-plug events.

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "core/usb/usb_backend.h"

struct libusb_context;
struct libusb_device;
struct libusb_device_descriptor;

class LibusbBackend : public UsbBackend {
 public:
  // `onChange` runs on the event thread when a device comes or goes.
  explicit LibusbBackend(std::function<void()> onChange);
  ~LibusbBackend() override;

  bool available() const { return ctx_ != nullptr; }
  std::vector<UsbDeviceInfo> list(const std::vector<UsbId>& wanted) override;
  bool owns(const std::string& path) const override;
  std::unique_ptr<UsbDevice> open(const UsbDeviceInfo& info) override;

 private:
  using BusAddress = std::pair<int, int>;

  void eventLoop();
  void rescanIfDue();
  static int hotplugCallback(libusb_context* ctx, libusb_device* dev, int event, void* self);
  std::string serialOf(libusb_device* dev, const libusb_device_descriptor& desc);
  void reportOpenFailure(const std::string& path, const char* what);

  libusb_context* ctx_ = nullptr;
  std::function<void()> onChange_;
  bool hotplug_ = false;
  int hotplugHandle_ = 0;
  std::atomic<bool> stop_{false};
  std::thread events_;

  // Guards serials_ and lastOpenFailure_ (any thread that lists or opens).
  std::mutex mutex_;
  // Serial strings by bus and address: a device keeps its address until it
  // is unplugged, so each device is opened for its serial only once.
  std::map<BusAddress, std::string> serials_;
  std::string lastOpenFailure_;

  // Event thread only: the bus addresses of the last rescan, when the
  // platform offers no hot-plug events.
  std::set<BusAddress> lastSeen_;
  long long lastRescanMs_ = 0;
};
