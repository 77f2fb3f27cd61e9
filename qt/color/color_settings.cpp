/*
 * Creates the seven colour-setting futures from their keys and defaults, and writes those defaults
 * back through a set of futures.
 */
#include "qt/color/color_settings.h"

#include "core/settings/settings_future.h"
#include "qt/bind/future_assign.h"

ColorSettingsFutures colorSettings() {
  ColorSettingsFutures s;
  s.raw = settingsFuture<bool>(kColorRawKey, kColorRawDefault);
  s.blackLevel1k = settingsFuture<int>(kColorBlackLevelKey, kColorBlackLevelDefault);
  s.brightness1k = settingsFuture<int>(kColorBrightnessKey, kColorBrightnessDefault);
  s.gamma1k = settingsFuture<int>(kColorGammaKey, kColorGammaDefault);
  s.red1k = settingsFuture<int>(kColorRedKey, kColorRedDefault);
  s.green1k = settingsFuture<int>(kColorGreenKey, kColorGreenDefault);
  s.blue1k = settingsFuture<int>(kColorBlueKey, kColorBlueDefault);
  return s;
}

// Assigns each default to the given future. With futures from colorSettings(), this updates the
// stored settings and every binding that watches them.
void resetColorSettings(const ColorSettingsFutures& s) {
  assignFuture(s.raw, kColorRawDefault);
  assignFuture(s.blackLevel1k, kColorBlackLevelDefault);
  assignFuture(s.brightness1k, kColorBrightnessDefault);
  assignFuture(s.gamma1k, kColorGammaDefault);
  assignFuture(s.red1k, kColorRedDefault);
  assignFuture(s.green1k, kColorGreenDefault);
  assignFuture(s.blue1k, kColorBlueDefault);
}
