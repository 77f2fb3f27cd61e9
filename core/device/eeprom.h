#pragma once
// Capability interface: the device's EEPROM, read and written by byte
// offset. Main thread only.

#include <cstdint>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

class EEPromImpl : public DeviceInterfaceImpl {
 public:
  // The EEPROM's size in bytes.
  virtual Future_<int> size() = 0;
  // Queues a write of `length` bytes of `data`; no completion is reported.
  virtual void write(int offset, const std::uint8_t* data, int length) = 0;
  // The bytes read: ready once the read has been carried out; shorter than
  // `length` (possibly empty) when it failed.
  virtual Future_<std::vector<std::uint8_t>> read(int offset, int length) = 0;
};

}  // namespace DeviceInterfaces
