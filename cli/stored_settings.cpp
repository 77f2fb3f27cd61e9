#include "cli/stored_settings.h"

#include "core/camera/pano_blending_switch.h"
#include "core/settings/settings_future.h"

void applyStoredSettings() {
  // Read as the program reads it, with the program's default.
  panoBlendingSwitch().set(settingsFuture<bool>(kPanoBlendingKey, true).value());
}
