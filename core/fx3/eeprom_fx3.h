#pragma once
// The EEPROM interface of FX3 cameras: reads and writes go to the device's
// I/O thread as EEPROM requests; once the device is gone, writes are dropped
// and reads answer empty at once. Main thread only.

#include <cstdint>
#include <vector>

#include "core/async/future.h"
#include "core/device/device_ref.h"
#include "core/device/eeprom.h"

class FX3DeviceImpl;

class EEPromImpl_fx3 : public DeviceInterfaces::EEPromImpl {
 public:
  static constexpr int kSize = 32768;

  explicit EEPromImpl_fx3(FX3DeviceImpl* device);

  // Holds kSize.
  Future_<int> size() override;
  void write(int offset, const std::uint8_t* data, int length) override;
  // An FX3EEPromReaderFutureImpl.
  Future_<std::vector<std::uint8_t>> read(int offset, int length) override;

 private:
  // Weak: the device owns this interface (through its cache), and a device
  // that nobody holds must be free to close.
  DeviceWeakRef device_;
  Future_<int> size_;
};

// The bytes of one EEPROM read: ready once the device has answered.
class FX3EEPromReaderFutureImpl : public FutureImpl {
 public:
  // Queues the read; the request keeps the future alive until it is
  // answered.
  FX3EEPromReaderFutureImpl(FX3DeviceImpl& device, int offset, int length);

  void* value() override { return &bytes_; }

 private:
  void complete(const std::vector<std::uint8_t>& bytes);

  std::vector<std::uint8_t> bytes_;
};
