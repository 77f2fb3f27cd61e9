// The sensor's register units against milliseconds and dB.
#include <gtest/gtest.h>

#include "core/camera/sensor_units.h"

using namespace sensor_units;

namespace {

TEST(SensorUnits, EveryRegisterValueSurvivesItsText) {
  // What the controls show must type back to the same register value, or
  // editing a field without changing it would move the camera.
  for (int rows = 1; rows <= 480; ++rows) EXPECT_EQ(parseExposure(exposureText(rows)), rows) << exposureText(rows);
  for (int code = 1; code <= 127; ++code) EXPECT_EQ(parseGain(gainText(code)), code) << gainText(code);
}

TEST(SensorUnits, KnownPoints) {
  // A row is 846 pixel clocks at 26.66 MHz: 480 rows with 45 rows of
  // blanking are one frame of the camera's 60 a second.
  EXPECT_NEAR(exposureMillis(480 + 45), 1000.0 / 60, 0.01);
  EXPECT_EQ(exposureText(480), "15.232 ms");
  EXPECT_EQ(exposureText(1), "0.032 ms");
  EXPECT_EQ(gainText(16), "0.00 dB");
  EXPECT_EQ(gainText(32), "6.02 dB");
  EXPECT_EQ(gainText(64), "12.04 dB");
  EXPECT_EQ(gainTimesText(40), "\xC3\x97" "2.50");
}

TEST(SensorUnits, WhatAnOperatorTypes) {
  struct Case {
    const char* text;
    std::optional<int> exposure;
    std::optional<int> gain;
  };
  const Case cases[] = {
      {"10", 315, 51},  // 10 ms = 315.1 rows; 10 dB = 16 * 3.162 = 50.6: 51 is 0.07 dB away, 50 0.10
      {" 10 ms ", 315, std::nullopt},
      {"6 dB", std::nullopt, 32},
      {"2x", std::nullopt, 32},
      {"x2", std::nullopt, 32},
      {"\xC3\x97" "0.5", std::nullopt, 8},
      {"0", 0, 16},
      {"-40", -1261, 1},  // below the range: the field clamps
      {"", std::nullopt, std::nullopt},
      {"ms", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"-2x", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseExposure(c.text), c.exposure) << c.text;
    EXPECT_EQ(parseGain(c.text), c.gain) << c.text;
  }
  EXPECT_EQ(gainCodeFromDecibels(1e9), gainCodeFromDecibels(200)) << "no overflow";
}

}  // namespace
