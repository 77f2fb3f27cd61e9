#pragma once
// The process-wide entry to USB: lists and opens devices of both backends
// (libusb for real cameras, simulated cameras named by ARDIX_SIMCAM) and
// raises the "devices changed" event when any of them comes or goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/usb/usb_device.h"

class LibusbBackend;
class SimBackend;
class UsbChangeNotifier;

class UsbAccess {
 public:
  // Created on first use: starts the libusb backend and plugs the simulated
  // cameras listed in ARDIX_SIMCAM (comma-separated serial numbers).
  static UsbAccess& instance();

  UsbAccess(const UsbAccess&) = delete;
  UsbAccess& operator=(const UsbAccess&) = delete;
  ~UsbAccess();

  // Devices whose IDs are in `wanted` (all devices when empty); simulated
  // cameras after real ones. Any thread. False when a backend could not
  // list at all: `out` then says nothing about what is plugged.
  bool list(const std::vector<UsbId>& wanted, std::vector<UsbDeviceInfo>& out);
  // The same, whatever could be listed.
  std::vector<UsbDeviceInfo> list(const std::vector<UsbId>& wanted = {});
  // Opens a listed device; null when it is gone or busy. Any thread.
  std::unique_ptr<UsbDevice> open(const UsbDeviceInfo& info);

  // Grows by one at every plug or unplug seen.
  std::uint64_t changeCount() const;
  // The callback may run on any thread (libusb's event thread, a simulated
  // camera's stream thread, the caller of SimBackend::plug). It must be short
  // and must not add or remove listeners.
  int addChangeListener(std::function<void()> callback);
  void removeChangeListener(int id);

  // Simulated cameras: plug, unplug and reach their state.
  SimBackend& simulated();
  // False when libusb could not be initialised (real cameras then never show).
  bool libusbAvailable() const;

 private:
  UsbAccess();

  std::shared_ptr<UsbChangeNotifier> notifier_;
  std::unique_ptr<LibusbBackend> libusb_;
  std::unique_ptr<SimBackend> sim_;
};
