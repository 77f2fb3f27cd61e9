#pragma once
// The USB access layer: what the FX3 transport needs from a USB device, and
// nothing more. Backends (libusb for real cameras, the simulated camera)
// implement these interfaces; nothing above the layer knows which one it has.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class UsbSpeed { Unknown, Low, Full, High, Super };

// One listed device. `path` is stable while the device stays plugged into the
// same port: "usb:<bus>-<port>.<port>..." for libusb, "sim:<serial>" for a
// simulated camera.
struct UsbDeviceInfo {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::string serial;  // USB serial-number string narrowed to single bytes
  std::string path;
  UsbSpeed speed = UsbSpeed::Unknown;
};

bool operator==(const UsbDeviceInfo& a, const UsbDeviceInfo& b);
inline bool operator!=(const UsbDeviceInfo& a, const UsbDeviceInfo& b) { return !(a == b); }

struct UsbId {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// One reusable asynchronous bulk IN transfer into the caller's buffer, which
// must outlive it. Used by one thread at a time (the device's I/O thread);
// must be destroyed before the device that made it.
class UsbTransfer {
 public:
  virtual ~UsbTransfer() = default;
  // Starts the transfer; false when it could not be submitted (device gone,
  // still in flight).
  virtual bool submit() = 0;
  // Waits until the transfer has ended; false on timeout.
  virtual bool wait(int timeoutMs) = 0;
  // Collects an ended transfer: true when it completed successfully, with the
  // number of bytes received. False when it failed, was cancelled or has not
  // ended yet.
  virtual bool finish(std::size_t& received) = 0;
};

// A bulk IN endpoint of an open device; owned by the device.
class UsbBulkInEndpoint {
 public:
  virtual ~UsbBulkInEndpoint() = default;
  virtual std::uint8_t address() const = 0;
  virtual int maxPacketSize() const = 0;
  virtual bool isochronous() const = 0;
  virtual std::unique_ptr<UsbTransfer> createTransfer(std::uint8_t* buffer, std::size_t length) = 0;
  // Cancels every pending transfer of this endpoint; they end unsuccessfully.
  virtual void abort() = 0;
};

// An open USB device. Control transfers are vendor requests to the device;
// the data stage holds at most camproto::kMaxControlData bytes.
class UsbDevice {
 public:
  virtual ~UsbDevice() = default;
  virtual const UsbDeviceInfo& info() const = 0;
  virtual int controlMaxPacketSize() const = 0;
  // The current alternate setting of interface 0, or 0xFF on error.
  virtual int alternateSetting() = 0;
  virtual bool selectAlternateSetting(int setting) = 0;
  // Device-to-host vendor request; bytes received, or -1 on failure.
  virtual int controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                        std::size_t length, int timeoutMs) = 0;
  // Host-to-device vendor request; bytes sent, or -1 on failure.
  virtual int controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                         std::size_t length, int timeoutMs) = 0;
  // The bulk IN endpoint with this address in the current alternate setting,
  // or null.
  virtual UsbBulkInEndpoint* bulkInEndpoint(std::uint8_t address) = 0;
};
