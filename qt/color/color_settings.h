#pragma once
// The stored colour settings of the display: the raw-output switch and six
// integers in thousandths. Each is a settings-backed future, so every
// change is written at once and seen by every user of the key. Main thread.

#include "core/color/color_params.h"
#include "core/gl/color_stage.h"

// The seven settings as futures (read with their defaults).
ColorSettingsFutures colorSettings();

// Posts the seven defaults to the settings.
void resetColorSettings(const ColorSettingsFutures& settings);
