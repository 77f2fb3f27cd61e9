#pragma once
// A bulk IN endpoint of a libusb device and its asynchronous transfers.
// Transfers complete on the backend's event thread; their owner (the device's
// I/O thread) submits, waits for and collects them.

#include <set>

#include "core/async/mutex.h"
#include "core/usb/usb_device.h"

struct libusb_context;
struct libusb_device_handle;
struct libusb_transfer;
class LibusbTransfer;

class LibusbEndpoint : public UsbBulkInEndpoint {
 public:
  LibusbEndpoint(libusb_context* ctx, libusb_device_handle* handle, std::uint8_t address);
  ~LibusbEndpoint() override;

  void describe(int maxPacketSize, bool isochronous);
  std::uint8_t address() const override { return address_; }
  int maxPacketSize() const override { return maxPacketSize_; }
  // Transfers are submitted as bulk transfers; on an isochronous endpoint the
  // submission fails.
  bool isochronous() const override { return isochronous_; }
  std::unique_ptr<UsbTransfer> createTransfer(std::uint8_t* buffer, std::size_t length) override;
  void abort() override;

  void forget(LibusbTransfer* transfer);

 private:
  libusb_context* ctx_;
  libusb_device_handle* handle_;
  std::uint8_t address_;
  int maxPacketSize_ = 0;
  bool isochronous_ = false;
  Mutex mutex_;
  std::set<LibusbTransfer*> transfers_ LUMARO_GUARDED_BY(mutex_);  // alive transfers, for abort
};

class LibusbTransfer : public UsbTransfer {
 public:
  LibusbTransfer(LibusbEndpoint& endpoint, libusb_context* ctx, libusb_device_handle* handle, std::uint8_t address,
                 std::uint8_t* buffer, std::size_t length);
  ~LibusbTransfer() override;

  bool submit() override;
  bool wait(int timeoutMs) override;
  bool finish(std::size_t& received) override;
  void cancel();

 private:
  static void completed(libusb_transfer* transfer);
  static void completedAbandoned(libusb_transfer* transfer);
  bool waitEnded(int timeoutMs);
  bool abandon();

  LibusbEndpoint& endpoint_;
  libusb_context* ctx_;
  libusb_transfer* transfer_;
  // Guards the three flags and the transfer's result fields; the event
  // thread sets them in `completed`.
  Mutex mutex_;
  ConditionVariable ended_;
  bool inFlight_ LUMARO_GUARDED_BY(mutex_) = false;
  bool done_ LUMARO_GUARDED_BY(mutex_) = false;  // ended and not yet collected by finish
  bool success_ LUMARO_GUARDED_BY(mutex_) = false;
};
