#pragma once
// An open simulated camera behind the UsbDevice interface: interface 0 with
// alternate setting 0 only, a 512-byte control endpoint and bulk IN endpoint
// 0x81 with 1024-byte packets. The handle dies with the plug generation it
// was opened in: after an unplug or reboot every call fails, as with a real
// device, and a new open is needed.

#include <memory>

#include "core/usb/sim/sim_stream.h"
#include "core/usb/usb_device.h"

class SimCamera;

class SimEndpoint : public UsbBulkInEndpoint {
 public:
  explicit SimEndpoint(SimStream& stream) : stream_(stream) {}
  std::uint8_t address() const override;
  int maxPacketSize() const override;
  bool isochronous() const override { return false; }
  std::unique_ptr<UsbTransfer> createTransfer(std::uint8_t* buffer, std::size_t length) override;
  void abort() override { stream_.abort(); }

 private:
  SimStream& stream_;
};

class SimDevice : public UsbDevice {
 public:
  // `generation` comes from a successful SimCamera::tryOpen.
  SimDevice(std::shared_ptr<SimCamera> camera, std::uint64_t generation);
  ~SimDevice() override;

  const UsbDeviceInfo& info() const override { return info_; }
  int controlMaxPacketSize() const override;
  int alternateSetting() override;
  bool selectAlternateSetting(int setting) override;
  int controlIn(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data, std::size_t length,
                int timeoutMs) override;
  int controlOut(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
                 std::size_t length, int timeoutMs) override;
  UsbBulkInEndpoint* bulkInEndpoint(std::uint8_t address) override;

 private:
  std::shared_ptr<SimCamera> camera_;
  std::uint64_t generation_;
  UsbDeviceInfo info_;
  SimStream stream_;
  SimEndpoint endpoint_;
};
