#pragma once
// The stored colour settings of the display: the raw-output switch and six
// integers in thousandths. Each is a settings-backed future, so every
// change is written at once and seen by every user of the key. Main thread.

#include "core/gl/color_stage.h"

inline constexpr const char kColorRawKey[] = "color_raw";
inline constexpr const char kColorBlackLevelKey[] = "color_black_level1k";
inline constexpr const char kColorBrightnessKey[] = "color_brightness1k";
inline constexpr const char kColorGammaKey[] = "color_gamma1k";
inline constexpr const char kColorRedKey[] = "color_red_adjust1k";
inline constexpr const char kColorGreenKey[] = "color_green_adjust1k";
inline constexpr const char kColorBlueKey[] = "color_blue_adjust1k";

inline constexpr bool kColorRawDefault = false;
inline constexpr int kColorBlackLevelDefault = 20;
inline constexpr int kColorBrightnessDefault = 1970;
inline constexpr int kColorGammaDefault = 1000;
inline constexpr int kColorRedDefault = 1177;
inline constexpr int kColorGreenDefault = 1268;
inline constexpr int kColorBlueDefault = 1645;

// The seven settings as futures (read with their defaults).
ColorSettingsFutures colorSettings();

// Posts the seven defaults to the settings.
void resetColorSettings(const ColorSettingsFutures& settings);
