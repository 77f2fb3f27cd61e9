#pragma once
// The MT9V022's register units in the units an operator thinks in. Exposure
// (register 0x0B, total shutter width) counts rows: one row is the active
// width plus the horizontal blanking in pixel clocks, so its step is one row
// time. Analog gain (register 0x35) counts sixteenths: 16 is 1x. Pure
// functions; any thread.

#include <optional>
#include <string>

namespace sensor_units {

// The camera's sensors run at the reset values of window width (752) and
// horizontal blanking (94) from a 26.66 MHz pixel clock.
constexpr int kRowClocks = 752 + 94;
constexpr double kPixelClockHz = 26.66e6;
constexpr int kGainUnity = 16;

// One row in milliseconds (about 0.0317).
constexpr double rowMillis() { return kRowClocks * 1000.0 / kPixelClockHz; }

double exposureMillis(int rows);
// The nearest whole number of rows; not clamped.
int exposureRows(double millis);

double gainTimes(int code);
double gainDecibels(int code);
// The code nearest to a gain in dB (nearest on the dB scale); codes below 1
// have no dB value, so the result is at least 1. Not clamped above.
int gainCodeFromDecibels(double decibels);
// The code nearest to a gain factor; at least 1.
int gainCodeFromTimes(double times);

// Texts of the sensor controls: "15.232 ms", "6.02 dB", "x2.00".
std::string exposureText(int rows);
std::string gainText(int code);
std::string gainTimesText(int code);
// What an operator typed: milliseconds, with or without "ms".
std::optional<int> parseExposure(const std::string& text);
// dB ("6", "6 dB") or a factor ("2x", "x2", "2×"); nullopt when unreadable.
std::optional<int> parseGain(const std::string& text);

}  // namespace sensor_units
