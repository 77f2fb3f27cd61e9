#pragma once
// One simulated MT9V022: its 16-bit register file with the documented reset
// values, and what those registers do to the picture.
//
// Simulated: total shutter width (0x0B) and analog gain (0x35) set the
// brightness; read mode (0x0D) bits 4 and 5 flip rows and columns; the
// automatic exposure and gain loop (0xAF bits 0 and 1) moves 0x0B and 0x35
// towards the level asked by the desired bin (0xA5), within the maximum
// shutter width (0xBD) and maximum analog gain (0x36). Other registers keep
// what is written to them and have no effect.
//
// The sensors sit upside down on the board: with neither flip bit set the
// picture comes out rotated by half a turn, which the camera's set-up
// program undoes by setting both bits.

#include <array>
#include <cstdint>

class SimSensor {
 public:
  static constexpr std::uint8_t kChipVersion = 0x00;
  static constexpr std::uint8_t kTotalShutterWidth = 0x0B;
  static constexpr std::uint8_t kReadMode = 0x0D;
  static constexpr std::uint8_t kAnalogGain = 0x35;
  static constexpr std::uint8_t kMaxAnalogGain = 0x36;
  static constexpr std::uint8_t kDesiredBin = 0xA5;
  static constexpr std::uint8_t kAecAgcEnable = 0xAF;
  static constexpr std::uint8_t kAgcOutput = 0xBA;
  static constexpr std::uint8_t kAecOutput = 0xBB;
  static constexpr std::uint8_t kMaxShutterWidth = 0xBD;

  // Exposure and gain at which the picture shows the scene as it is.
  static constexpr int kNeutralExposure = 480;
  static constexpr int kNeutralGain = 16;

  SimSensor() { reset(); }
  void reset();
  std::uint16_t read(std::uint8_t reg) const;
  void write(std::uint8_t reg, std::uint16_t value);

  // Exposure times gain relative to the neutral setting.
  double brightness() const;
  bool flipRows() const { return regs_[kReadMode] & 0x10; }
  bool flipColumns() const { return regs_[kReadMode] & 0x20; }
  // The mean grey level the automatic loop aims at.
  double targetLevel() const;
  // One step of the automatic loop after a picture of the given mean level.
  void autoAdjust(double meanLevel);

 private:
  int exposure() const;
  int gain() const;
  int maxExposure() const;
  int maxGain() const;

  std::array<std::uint16_t, 256> regs_{};
};
