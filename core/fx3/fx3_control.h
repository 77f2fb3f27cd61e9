#pragma once
// The camera's vendor requests on the control endpoint, over any USB
// device of the access layer. Used by the device's I/O thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/usb/usb_device.h"

// One piece of an EEPROM transfer: the EEPROM offset (wIndex), where it
// starts in the caller's data, and its length.
struct FX3Chunk {
  std::uint16_t index;
  std::size_t dataOffset;
  std::size_t length;
};

// Splits an EEPROM transfer into pieces of at most one control packet.
// Empty when the range does not fit the 16-bit wIndex (nothing may be sent:
// a wrapped index would touch the wrong bytes).
std::vector<FX3Chunk> fx3EEPromChunks(long offset, std::size_t length, int maxPacketSize);

class FX3Control {
 public:
  static constexpr int kTimeoutMs = 1000;

  explicit FX3Control(UsbDevice& usb) : usb_(usb) {}

  // Request 0xC0 with (address, value).
  bool writeRegister(std::uint32_t address, std::uint32_t value);
  // Selects the register through 0xCC00, then reads it with request 0xC1.
  bool readRegister(std::uint32_t address, std::uint32_t& value);

  // Requests 0xC6 / 0xC5 in control-packet chunks. A read leaves the bytes
  // received before a failure in `data` and reports how many there are.
  bool readEEProm(long offset, std::uint8_t* data, std::size_t length, std::size_t& received);
  bool writeEEProm(long offset, const std::uint8_t* data, std::size_t length);

  // Flash (request 0xC4 and 0xC2).
  bool startSectorErase(std::uint16_t sector);
  bool sectorEraseBusy(std::uint16_t sector, bool& busy);
  bool writeFlashPages(std::uint16_t pageIndex, const std::uint8_t* data, std::size_t length);

  int controlPacketSize() const { return usb_.controlMaxPacketSize(); }

 private:
  bool out(std::uint8_t request, std::uint16_t value, std::uint16_t index, const std::uint8_t* data,
           std::size_t length);
  bool in(std::uint8_t request, std::uint16_t value, std::uint16_t index, std::uint8_t* data, std::size_t length);

  UsbDevice& usb_;
};
