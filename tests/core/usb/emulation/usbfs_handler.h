#pragma once
// Answers the usbdevfs ioctls libusb issues on the camera's device node, on
// umockdev's worker thread (see emulated_camera.h for the threads): claims,
// alternate settings, control URBs (standard requests from the descriptors,
// vendor requests from the model) and bulk IN URBs from the model's stream,
// reaped in the order they end, discarded one by one. Each open file on the
// node is a connection with its own state; umockdev does not report every
// close, so each ioctl first drops the connections whose client is gone.

#include <map>
#include <memory>
#include <string>

#include "core/usb/usb_device.h"

struct EmulatedBusFaults;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;

// What the handler asks the emulated camera. Worker thread.
class UsbfsDeviceSource {
 public:
  virtual ~UsbfsDeviceSource() = default;
  // Whether the device behind this node is still on the bus.
  virtual bool present(const std::string& devnode) = 0;
  // Opens the model for a connection that claims the interface; null when
  // another connection has it.
  virtual std::unique_ptr<UsbDevice> open() = 0;
  virtual const std::string& serial() const = 0;
  // The camera leaves the bus now.
  virtual void vanish() = 0;
  virtual EmulatedBusFaults& faults() = 0;
};

class UsbfsHandler {
 public:
  explicit UsbfsHandler(UsbfsDeviceSource& source);
  ~UsbfsHandler();
  UsbfsHandler(const UsbfsHandler&) = delete;
  UsbfsHandler& operator=(const UsbfsHandler&) = delete;

  UMockdevIoctlBase* base() const { return base_; }
  // Drops every connection's state (after the bus is gone).
  void clear();

  struct Connection;

 private:
  static int onIoctl(UMockdevIoctlBase* base, UMockdevIoctlClient* client, void* self);
  bool handle(UMockdevIoctlClient* client);

  UsbfsDeviceSource& source_;
  UMockdevIoctlBase* base_;
  // Worker thread only (clear() runs after the testbed is gone). Holds a
  // reference to each client, so that a new client never reuses the
  // address of one still listed.
  std::map<UMockdevIoctlClient*, std::unique_ptr<Connection>> connections_;
};
