/*
 * Gives FX3 devices of one device type an EEPROM interface that queues reads and writes on the
 * device. A read returns a future that the device's callback completes. Each call first resolves
 * the weak device reference, so once the device is gone a write does nothing and a read returns an
 * empty, already-ready future.
 */
#include "core/fx3/eeprom_fx3.h"

#include <algorithm>

#include "core/async/value_future.h"
#include "core/fx3/fx3_device.h"

namespace {
// Any other device gets nullptr, so only that type has this interface.
const InterfaceFactoryRegistration<DeviceInterfaces::EEPromImpl> registration([](DeviceImpl* d) {
  FX3DeviceImpl* fx3 = asFX3Device(d);
  return fx3 && deviceType(*d) == "vexa5u3mt9v022" ? new EEPromImpl_fx3(fx3) : nullptr;
});
}  // namespace

EEPromImpl_fx3::EEPromImpl_fx3(FX3DeviceImpl* device)
    : device_(device), size_(makeValueFuture<int>(kSize)) {}

Future_<int> EEPromImpl_fx3::size() { return size_; }

void EEPromImpl_fx3::write(int offset, const std::uint8_t* data, int length) {
  FX3DeviceImpl* device = asFX3Device(device_.get());
  // The bytes are copied into a vector here, so the caller's buffer need not outlive the queued
  // write.
  if (length <= 0 || !data || !device) return;
  device->queueEEPromWrite(offset, std::vector<std::uint8_t>(data, data + length));
}

Future_<std::vector<std::uint8_t>> EEPromImpl_fx3::read(int offset, int length) {
  FX3DeviceImpl* device = asFX3Device(device_.get());
  if (!device) return makeValueFuture(std::vector<std::uint8_t>());
  return Future_<std::vector<std::uint8_t>>::adopt(new FX3EEPromReaderFutureImpl(*device, offset, length));
}

FX3EEPromReaderFutureImpl::FX3EEPromReaderFutureImpl(FX3DeviceImpl& device, int offset, int length) {
  // The callback holds the extra reference: answered or dropped, it goes.
  FutureHandle self = FutureHandle::share(this);
  // A negative length is clamped to 0 rather than converted to a huge size_t.
  device.queueEEPromRead(offset, std::size_t(std::max(length, 0)),
                         makeDispatch1<void, const std::vector<std::uint8_t>&>(
                             [self](const std::vector<std::uint8_t>& bytes) {
                               static_cast<FX3EEPromReaderFutureImpl*>(self.get())->complete(bytes);
                             }));
}

void FX3EEPromReaderFutureImpl::complete(const std::vector<std::uint8_t>& bytes) {
  // Only the first answer counts; a later call leaves the bytes and listeners untouched.
  if (ready_) return;
  ready_ = true;
  bytes_ = bytes;
  notifyListeners(this);
}
