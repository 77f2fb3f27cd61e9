/*
 * Serves exposure, gain and their automatic modes through register programs run on the device.
 * Getters run a tagged read program and follow it through a conversion. Setters either write
 * through coalescers or run a program at once, and each stamps lastSet_. A periodic timer calls
 * refresh(), which re-runs tagged reads in two cases: once a change has waited a full period, or
 * on every tick while autoOn_ shows a mode on. autoOn_ is set as a side effect of the
 * automatic-mode reads.
 */
#include "core/camera/image_sensor_controls_vexa5u3mt9v022.h"

#include <algorithm>

#include "core/async/clock.h"
#include "core/async/function_future.h"
#include "core/async/timers.h"
#include "core/camera/follow_future.h"
#include "core/camera/vexa_camera.h"
#include "core/device/device.h"

namespace {
// The gain field of register 0x35; the bits above it are not gain.
int gainField(std::uint32_t v) { return int(v & 0x7F); }
}  // namespace

ImageSensorControls_vexa5u3mt9v022::ImageSensorControls_vexa5u3mt9v022(DeviceImpl* device)
    : device_(device),
      modes_{"WVGA 60Hz"},
      exposureWriter_(device, vexa::kSetExposureProgram),
      gainWriter_(device, vexa::kSetGainProgram) {
  // The watch is created with false, so refresh does not run at construction, only on timer ticks.
  refreshTimer_ = makeTimerFuture(kRefreshMicros);
  refreshWatch_ = functionFuture({refreshTimer_}, [this]() { refresh(); }, false);
}

// The watch captures `this`, so it is dropped first, before the writers and other members it would
// use.
ImageSensorControls_vexa5u3mt9v022::~ImageSensorControls_vexa5u3mt9v022() { refreshWatch_.clear(); }

template <class T, class F>
Future_<T> ImageSensorControls_vexa5u3mt9v022::readRegister(const char* tag, const std::string& program, F convert) {
  Future_<RegisterValues> run = device_->runRegisterProgram(tag, parseRegisterProgram(program));
  return followFuture<T>(run, [convert](const RegisterValues& values) {
    // A read that returns no values converts 0.
    return convert(values.empty() ? 0u : values.front().second);
  });
}

Future_<std::vector<std::string>> ImageSensorControls_vexa5u3mt9v022::videoModes() {
  // Only one mode exists, so videoMode reports the first and setVideoMode does nothing.
  return makeValueFuture(modes_);
}

Future_<std::string> ImageSensorControls_vexa5u3mt9v022::videoMode() { return makeValueFuture(modes_.front()); }

Future_<int> ImageSensorControls_vexa5u3mt9v022::sensorWidth() { return makeValueFuture(vexa::kSensorWidth); }

Future_<int> ImageSensorControls_vexa5u3mt9v022::sensorHeight() { return makeValueFuture(vexa::kSensorHeight); }

Future_<bool> ImageSensorControls_vexa5u3mt9v022::reservedFlag() { return makeValueFuture(false); }

Future_<DeviceInterfaces::IntRange> ImageSensorControls_vexa5u3mt9v022::exposureRange() {
  return makeValueFuture(DeviceInterfaces::IntRange(vexa::kExposureMin, vexa::kExposureMax));
}

Future_<int> ImageSensorControls_vexa5u3mt9v022::exposure() {
  return readRegister<int>(vexa::kExposureTag, vexa::kReadExposureProgram, [](std::uint32_t v) { return int(v); });
}

void ImageSensorControls_vexa5u3mt9v022::setExposure(int value) {
  exposureWriter_.write(std::uint32_t(value));
  changed();
}

Future_<DeviceInterfaces::IntRange> ImageSensorControls_vexa5u3mt9v022::gainRange() {
  return makeValueFuture(DeviceInterfaces::IntRange(vexa::kGainMin, vexa::kGainMax));
}

Future_<int> ImageSensorControls_vexa5u3mt9v022::gain() {
  return readRegister<int>(vexa::kGainTag, vexa::kReadGainProgram, gainField);
}

void ImageSensorControls_vexa5u3mt9v022::setGain(int value) {
  // Values outside the gain range are written as its nearest end.
  gainWriter_.write(std::uint32_t(std::clamp(value, vexa::kGainMin, vexa::kGainMax)));
  changed();
}

Future_<bool> ImageSensorControls_vexa5u3mt9v022::exposureAutoSupported() { return makeValueFuture(true); }

Future_<bool> ImageSensorControls_vexa5u3mt9v022::exposureAuto() {
  // Both modes read the same register; bit 0 is exposure. The conversion also stores the bit in
  // autoOn_[0] for refresh. It captures the shared pointer, not `this`, so a read outliving this
  // object still has its storage.
  return readRegister<bool>(vexa::kAutoExposureTag, vexa::kReadAutoProgram, [on = autoOn_](std::uint32_t v) {
    return (*on)[0] = (v & 1u) != 0;
  });
}

void ImageSensorControls_vexa5u3mt9v022::setExposureAuto(bool enabled) {
  runAutoWrite(vexa::kSetAutoExposureProgram, enabled ? 1u : 0u);
}

Future_<bool> ImageSensorControls_vexa5u3mt9v022::gainAutoSupported() { return makeValueFuture(true); }

Future_<bool> ImageSensorControls_vexa5u3mt9v022::gainAuto() {
  // Bit 1 of the same register is gain; it is stored in autoOn_[1].
  return readRegister<bool>(vexa::kAutoGainTag, vexa::kReadAutoProgram, [on = autoOn_](std::uint32_t v) {
    return (*on)[1] = (v & 2u) != 0;
  });
}

void ImageSensorControls_vexa5u3mt9v022::setGainAuto(bool enabled) {
  // The gain mode's bit value is 2, matching the bit that gainAuto reads.
  runAutoWrite(vexa::kSetAutoGainProgram, enabled ? 2u : 0u);
}

int ImageSensorControls_vexa5u3mt9v022::sensorCount() { return vexa::kSensorCount; }

Future_<int> ImageSensorControls_vexa5u3mt9v022::sensorExposure(int sensor) {
  // An out-of-range sensor gets an empty future rather than a read program.
  if (sensor < 0 || sensor >= vexa::kSensorCount) return Future_<int>();
  return readRegister<int>(vexa::kSensorExposureTag, vexa::sensorReadProgram(sensor, vexa::kExposureRegister),
                           [](std::uint32_t v) { return int(v); });
}

Future_<int> ImageSensorControls_vexa5u3mt9v022::sensorGain(int sensor) {
  if (sensor < 0 || sensor >= vexa::kSensorCount) return Future_<int>();
  return readRegister<int>(vexa::kSensorGainTag, vexa::sensorReadProgram(sensor, vexa::kGainRegister), gainField);
}

void ImageSensorControls_vexa5u3mt9v022::runAutoWrite(const char* program, std::uint32_t value) {
  RegisterProgram commands = parseRegisterProgram(program);
  // The program carries a placeholder that takes the mode bit (1, 2 or 0).
  fillPlaceholder(commands, 0, value);
  // The device keeps the program until it completes.
  device_->runRegisterProgram(commands);
  changed();
}

// Restarts the settle wait: each change pushes the next full re-read later.
void ImageSensorControls_vexa5u3mt9v022::changed() { lastSet_ = nowMicros(); }

void ImageSensorControls_vexa5u3mt9v022::refresh() {
  // With no pending change, only the value reads re-run, and only while a mode is on. The mode
  // reads are not re-run here, so autoOn_ changes only when those reads run again.
  if (lastSet_ == 0) {
    if ((*autoOn_)[0] || (*autoOn_)[1])
      for (const char* tag : {vexa::kExposureTag, vexa::kGainTag, vexa::kSensorExposureTag, vexa::kSensorGainTag})
        device_->rerunRegisterPrograms(tag);
    return;
  }
  // Example: after a change at t, ticks before t+500000 µs return here. The full re-read happens
  // on the first tick at or after that time.
  if (nowMicros() - lastSet_ < std::uint64_t(kRefreshMicros)) return;
  // Cleared before the re-runs, so a change made during them starts a new wait.
  lastSet_ = 0;
  // The mode reads are included too, so the getters show what the sensors actually took.
  for (const char* tag : {vexa::kExposureTag, vexa::kGainTag, vexa::kAutoExposureTag, vexa::kAutoGainTag,
                          vexa::kSensorExposureTag, vexa::kSensorGainTag})
    device_->rerunRegisterPrograms(tag);
}
