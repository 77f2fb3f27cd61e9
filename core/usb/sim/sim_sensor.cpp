#include "core/usb/sim/sim_sensor.h"

#include <algorithm>
#include <cmath>

namespace {

struct Default {
  std::uint8_t reg;
  std::uint16_t value;
};

// MT9V022 reset values of the registers the camera or the simulation use.
constexpr Default kDefaults[] = {
    {0x00, 0x1313},  // chip version
    {0x01, 0x0001},  // column start
    {0x02, 0x0004},  // row start
    {0x03, 0x01E0},  // window height 480
    {0x04, 0x02F0},  // window width 752
    {0x05, 0x005E},  // horizontal blanking
    {0x06, 0x002D},  // vertical blanking
    {0x07, 0x0388},  // chip control
    {0x0B, 0x01E0},  // total shutter width 480 rows
    {0x0C, 0x0000},  // reset
    {0x0D, 0x0300},  // read mode
    {0x0E, 0x0000},  // monitor mode
    {0x0F, 0x0011},  // pixel operation mode
    {0x35, 0x0010},  // analog gain 1x
    {0x36, 0x0040},  // maximum analog gain 4x
    {0xA5, 0x003A},  // desired bin 58
    {0xAF, 0x0003},  // AEC and AGC enabled
    {0xBA, 0x0010},  // AGC output
    {0xBB, 0x01E0},  // AEC output
    {0xBD, 0x01E0},  // maximum total shutter width
};

constexpr int kMinGain = 16;
constexpr int kGainMask = 0x7F;
// The loop leaves the picture alone within this fraction of its target.
constexpr double kDeadBand = 0.15;
// Largest change of exposure or gain in one step.
constexpr double kMaxStep = 1.25;

}  // namespace

void SimSensor::reset() {
  regs_.fill(0);
  for (const Default& d : kDefaults) regs_[d.reg] = d.value;
}

std::uint16_t SimSensor::read(std::uint8_t reg) const { return regs_[reg]; }

void SimSensor::write(std::uint8_t reg, std::uint16_t value) {
  if (reg == kChipVersion || reg == kAgcOutput || reg == kAecOutput) return;  // read-only
  regs_[reg] = value;
}

int SimSensor::exposure() const { return std::max<int>(1, regs_[kTotalShutterWidth] & 0x7FFF); }
int SimSensor::gain() const { return std::clamp<int>(regs_[kAnalogGain] & kGainMask, kMinGain, maxGain()); }
int SimSensor::maxExposure() const { return std::max<int>(1, regs_[kMaxShutterWidth] & 0x7FFF); }
int SimSensor::maxGain() const { return std::clamp<int>(regs_[kMaxAnalogGain] & kGainMask, kMinGain, 64); }

double SimSensor::brightness() const {
  return double(exposure()) / kNeutralExposure * double(gain()) / kNeutralGain;
}

double SimSensor::targetLevel() const { return 2.0 * std::clamp<int>(regs_[kDesiredBin], 1, 64); }

void SimSensor::autoAdjust(double meanLevel) {
  bool aec = regs_[kAecAgcEnable] & 1, agc = regs_[kAecAgcEnable] & 2;
  if (aec || agc) {
    double ratio = targetLevel() / std::max(meanLevel, 1.0);
    if (std::abs(ratio - 1.0) > kDeadBand) {
      double step = std::clamp(ratio, 1.0 / kMaxStep, kMaxStep);
      auto scaled = [step](int v) { return int(std::lround(v * step)) + (step > 1 ? 1 : -1); };
      int e = exposure(), g = gain();
      if (step > 1) {  // darker than wanted: longer exposure first, then gain
        if (aec && e < maxExposure()) regs_[kTotalShutterWidth] = std::uint16_t(std::min(scaled(e), maxExposure()));
        else if (agc && g < maxGain()) regs_[kAnalogGain] = std::uint16_t(std::min(scaled(g), maxGain()));
      } else {  // brighter than wanted: give back gain first, then exposure
        if (agc && g > kMinGain) regs_[kAnalogGain] = std::uint16_t(std::max(scaled(g), kMinGain));
        else if (aec && e > 1) regs_[kTotalShutterWidth] = std::uint16_t(std::max(scaled(e), 1));
      }
    }
  }
  regs_[kAgcOutput] = std::uint16_t(gain());
  regs_[kAecOutput] = std::uint16_t(exposure());
}
