// The camera firmware's side of the vendor control requests.
#include <cstring>

#include "core/usb/sim/sim_camera.h"

using namespace camproto;

namespace {

// The answer to every refused or malformed request.
constexpr int kStall = -1;

// Little-endian: bytes 01 00 00 00 give 1.
std::uint32_t getU32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

}  // namespace

// Checks run in order: plug generation, boot state, length and buffer, then injected failure.
// Dispatch then requires the exact direction, value and index for each request, and anything
// unmatched stays kStall. A requested reboot takes the camera off the bus while locked, then
// reports the change and asks for the replug once unlocked.
int SimCamera::control(std::uint64_t generation, bool in, std::uint8_t request, std::uint16_t value,
                       std::uint16_t index, std::uint8_t* data, std::size_t length) {
  Outcome outcome;
  int result = kStall;
  {
    MutexLocker lock(mutex_);
    if (!plugged_ || generation != generation_) return kStall;
    // The boot loader's own requests (loading code into RAM) are not
    // simulated.
    if (!booted_) return kStall;
    // A null buffer is accepted only for a transfer with no data stage.
    if (length > kMaxControlData || (length > 0 && !data)) return kStall;
    if (faults_.takeControlFailure(request)) return kStall;
    switch (request) {
      case kReqRegisterWrite:
        if (!in && value == 0 && index == 0) result = registerWrite(data, length, outcome);
        break;
      case kReqRegisterRead:
        if (in && value == 0 && index == 0) result = registerRead(data, length);
        break;
      case kReqFlashWrite:
      case kReqFlashErase:
        result = flashRequest(in, request, value, index, data, length);
        break;
      case kReqEepromWrite:
      case kReqEepromRead:
        if (value == 0 && in == (request == kReqEepromRead)) result = eepromRequest(in, index, data, length);
        break;
      default:
        break;
    }
    // The reboot drops the camera off the bus once the request has been
    // answered.
    if (outcome.reboot) disconnect();
  }
  // The request's own result is still returned, although the camera is already unplugged.
  if (outcome.reboot) afterUnlock(true, true);
  return result;
}

int SimCamera::registerWrite(const std::uint8_t* data, std::size_t length, Outcome& outcome) {
  // Exactly 8 bytes: the address, then the value, each little-endian.
  if (length != 8) return kStall;
  writeRegister(getU32(data), getU32(data + 4), outcome);
  return 8;
}

// Reads the register chosen by an earlier write to kRegReadSelect, and answers with 4 bytes even
// into a larger buffer.
int SimCamera::registerRead(std::uint8_t* data, std::size_t length) {
  if (length < 4) return kStall;
  std::uint32_t v = readRegister(readSelect_);
  for (int i = 0; i < 4; ++i) data[i] = std::uint8_t(v >> (8 * i));
  return 4;
}

std::vector<int> SimCamera::routedSensors(bool forRead) const {
  // Sensors answer only when the bus address is the sensor address and routing is on.
  if (busAddress_ != kSensorBusAddress || routing_ == kRoutingOff) return {};
  if (routing_ == kRoutingAllSensors) {
    // A broadcast writes to all five sensors but reads from sensor 0 alone.
    if (forRead) return {0};
    return {0, 1, 2, 3, 4};
  }
  // routing_ = kRoutingFirstSensor + 2 picks sensor 2. A value below kRoutingFirstSensor wraps to
  // a large unsigned number and reaches no sensor.
  std::uint32_t k = routing_ - kRoutingFirstSensor;
  if (k < std::uint32_t(kSensorCount)) return {int(k)};
  return {};
}

std::uint32_t SimCamera::readRegister(std::uint32_t address) const {
  switch (address) {
    case kRegReadSelect: return readSelect_;
    case kRegSensorBusAddress: return busAddress_;
    case kRegSensorRouting: return routing_;
    case kRegVersionMajor: return version_.major;
    case kRegVersionMinor: return version_.minor;
    case kRegVersionPatch: return version_.patch;
    default: break;
  }
  // The address is cut to the sensor's 8-bit register number.
  if (address < kSensorRegisterLimit) {
    std::vector<int> sensors = routedSensors(true);
    // Nobody answering on the sensor bus reads as all ones.
    return sensors.empty() ? 0xFFFF : sensors_[std::size_t(sensors[0])].read(std::uint8_t(address));
  }
  return 0;
}

void SimCamera::writeRegister(std::uint32_t address, std::uint32_t value, Outcome& outcome) {
  switch (address) {
    case kRegReadSelect: readSelect_ = value; return;
    // Only the low byte is kept.
    case kRegSensorBusAddress: busAddress_ = value & 0xFF; return;
    case kRegSensorRouting: routing_ = value; return;
    // Only value 1 reboots; any other value is accepted and does nothing.
    case kRegReboot: outcome.reboot = value == 1; return;
    default: break;
  }
  if (address < kSensorRegisterLimit)
    for (int k : routedSensors(false)) sensors_[std::size_t(k)].write(std::uint8_t(address), std::uint16_t(value));
  // Other addresses, the version registers among them, ignore writes.
}

int SimCamera::flashRequest(bool in, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                            std::uint8_t* data, std::size_t length) {
  // The stalled-erase fault is passed to every flash operation.
  bool stalled = faults_.stallErases;
  if (request == kReqFlashWrite) {
    if (in || value != 0) return kStall;
    // index is a page number: index 3 writes at byte 3 × kFlashPageSize.
    return flash_.program(std::size_t(index) * kFlashPageSize, data, length, stalled) ? int(length) : kStall;
  }
  // An erase is an OUT request with value 1 and no data. A busy poll is an IN request with value
  // 0, answered with one byte: 1 while busy.
  if (!in && value == 1 && length == 0) return flash_.startErase(index, stalled) ? 0 : kStall;
  if (in && value == 0 && length >= 1) {
    data[0] = flash_.pollBusy(stalled) ? 1 : 0;
    return 1;
  }
  return kStall;
}

int SimCamera::eepromRequest(bool in, std::uint16_t index, std::uint8_t* data, std::size_t length) {
  // One control packet at most, inside the EEPROM.
  if (length > std::size_t(kControlPacketSize) || index + length > eeprom_.size()) return kStall;
  if (in) std::memcpy(data, eeprom_.data() + index, length);
  else eeprom_.write(index, data, length);
  return int(length);
}
