#include "cli/stored_settings.h"

#include "core/camera/pano_blending_switch.h"
#include "qt/settings/qsettings_handler.h"
#include "qt/settings/settings_identity.h"

void applyStoredSettings() {
  setSettingsIdentity();
  bool blending = true;  // the program's default too
  QSettingsHandler().loadBool(kPanoBlendingKey, blending);
  panoBlendingSwitch().set(blending);
}
