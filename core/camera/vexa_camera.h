#pragma once
// The five-sensor camera "vexa5u3mt9v022": its device type and the register
// programs of its camera model.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vexa {

// Every capability factory of the camera model serves this type alone.
constexpr const char kDeviceType[] = "vexa5u3mt9v022";

// Each sensor access first routes the firmware to all five sensors (0xCC02)
// at their bus address (0xCC01). Reads answer with the first sensor's value.
constexpr const char kSetUpProgram[] = "w0xcc02=1;w0xcc01=0xb8;W0xd(0x30)=0x30";
constexpr const char kReadExposureProgram[] = "w0xcc02=1;w0xcc01=0xb8;r0x0b";
constexpr const char kSetExposureProgram[] = "w0xcc02=1;w0xcc01=0xb8;w0x0b=?";
constexpr const char kReadGainProgram[] = "w0xcc02=1;w0xcc01=0xb8;r0x35";
constexpr const char kSetGainProgram[] = "w0xcc02=1;w0xcc01=0xb8;W0x35(127)=?";
constexpr const char kReadAutoProgram[] = "w0xcc02=1;w0xcc01=0xb8;r0xaf";
constexpr const char kSetAutoExposureProgram[] = "w0xcc02=1;w0xcc01=0xb8;W0xaf(1)=?";
constexpr const char kSetAutoGainProgram[] = "w0xcc02=1;w0xcc01=0xb8;W0xaf(2)=?";
// Reads of one sensor alone: routing 2 + k reaches sensor k (panorama
// order), one sensor read program per register and sensor.
constexpr int kSensorCount = 5;
constexpr int kFirstSensorRouting = 2;
constexpr std::uint32_t kExposureRegister = 0x0B;
constexpr std::uint32_t kGainRegister = 0x35;
inline std::string sensorReadProgram(int sensor, std::uint32_t reg) {
  char text[64];
  std::snprintf(text, sizeof text, "w0xcc02=%d;w0xcc01=0xb8;r0x%02x", kFirstSensorRouting + sensor, unsigned(reg));
  return text;
}
// The firmware's own registers: major, minor and patch of its version.
constexpr const char kReadFirmwareVersionProgram[] = "r0xcc0a;r0xcc0b;r0xcc0c";

// Tags of the read programs, re-run after a change.
constexpr const char kExposureTag[] = "exposure";
constexpr const char kGainTag[] = "gain";
constexpr const char kAutoExposureTag[] = "auto_exposure";
constexpr const char kAutoGainTag[] = "auto_gain";
constexpr const char kSensorExposureTag[] = "sensor_exposure";
constexpr const char kSensorGainTag[] = "sensor_gain";

constexpr int kSensorWidth = 752;
constexpr int kSensorHeight = 480;
constexpr int kExposureMin = 1;
constexpr int kExposureMax = 480;
constexpr int kGainMin = 1;
constexpr int kGainMax = 64;

}  // namespace vexa
