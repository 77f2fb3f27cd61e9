#pragma once
// The camera's USB protocol: vendor requests, firmware registers and the bulk
// stream packet format. Shared by the FX3 transport and the simulated camera
// so that both sides read the same numbers.

#include <cstddef>
#include <cstdint>

namespace camproto {

// Vendor control requests (target device).
constexpr std::uint8_t kReqRegisterWrite = 0xC0;  // out, 8 bytes: address, value (u32 LE)
constexpr std::uint8_t kReqRegisterRead = 0xC1;   // in, 4 bytes: the register selected via kRegReadSelect
constexpr std::uint8_t kReqFlashWrite = 0xC2;     // out, wIndex = byte offset / 256, up to 2048 bytes
constexpr std::uint8_t kReqFlashErase = 0xC4;     // out wValue 1 = erase sector wIndex; in wValue 0 = 1 status byte
constexpr std::uint8_t kReqEepromWrite = 0xC5;    // out, wIndex = EEPROM offset, at most one control packet
constexpr std::uint8_t kReqEepromRead = 0xC6;     // in, wIndex = EEPROM offset, at most one control packet

// Firmware registers.
constexpr std::uint32_t kRegReadSelect = 0xCC00;   // selects the register that kReqRegisterRead returns
constexpr std::uint32_t kRegSensorBusAddress = 0xCC01;  // I2C address of the sensors addressed
constexpr std::uint32_t kRegSensorRouting = 0xCC02;     // see kRouting*
constexpr std::uint32_t kRegVersionMajor = 0xCC0A;
constexpr std::uint32_t kRegVersionMinor = 0xCC0B;
constexpr std::uint32_t kRegVersionPatch = 0xCC0C;
constexpr std::uint32_t kRegReboot = 0xCC20;  // writing 1 restarts the camera from flash

// Sensor routing (register 0xCC02): while it is non-zero, register addresses
// below kSensorRegisterLimit reach the sensors at the bus address in 0xCC01.
constexpr std::uint32_t kRoutingOff = 0;
constexpr std::uint32_t kRoutingAllSensors = 1;  // writes reach all five sensors, reads answer from sensor 0
constexpr std::uint32_t kRoutingFirstSensor = 2;  // 2 + k: sensor k (panorama order) alone
constexpr std::uint32_t kSensorRegisterLimit = 0x100;
constexpr std::uint32_t kSensorBusAddress = 0xB8;  // where the five MT9V022 answer

// Memories.
constexpr std::size_t kEepromSize = 32768;
constexpr std::size_t kFlashSectorSize = 65536;
// The firmware flash: 16 sectors. A firmware image must fit in it whole.
constexpr std::size_t kFlashSize = 16 * kFlashSectorSize;
constexpr std::size_t kFlashPageSize = 256;
constexpr std::size_t kMaxControlData = 2048;

// Bulk stream.
constexpr std::uint8_t kStreamEndpoint = 0x81;
constexpr std::uint32_t kSyncWord = 0x4819BD4B;
constexpr std::size_t kPacketPayload = 512;
constexpr std::size_t kPacketSize = 520;  // sync, position word, payload
constexpr std::uint32_t kPositionMask = 0x3FFFFF;  // position in 16-bit units; upper bits carry no meaning
constexpr int kSensorWidth = 752;
constexpr int kSensorHeight = 480;
constexpr int kSensorCount = 5;
constexpr std::size_t kSensorBytes = std::size_t(kSensorWidth) * kSensorHeight;  // 360960
constexpr std::size_t kCaptureBytes = kSensorBytes * kSensorCount;                // 1804800
constexpr int kCapturesPerSecond = 60;
// Stream slot s carries sensor kSlotSensor[s] (panorama order); sensor k
// travels in slot kSensorSlot[k].
constexpr int kSlotSensor[kSensorCount] = {0, 3, 1, 4, 2};
constexpr int kSensorSlot[kSensorCount] = {0, 2, 4, 1, 3};

// EEPROM layout: manufacturing name, then the panorama calibration record.
constexpr std::size_t kMfgNameOffset = 0;
constexpr std::size_t kMfgNameSize = 16;
constexpr std::size_t kCalibOffset = 16;
constexpr std::size_t kCalibSize = 108;
constexpr std::uint32_t kCalibMagic = 0x429EF836;
constexpr int kCalibPresets = 3;
constexpr int kCalibSeams = 4;

}  // namespace camproto
