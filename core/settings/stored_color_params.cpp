/*
 * Reads the stored colour settings once each, falling back on the default-constructed ColorParams
 * fields for any absent key.
 */
#include "core/settings/stored_color_params.h"

#include "core/settings/settings_future.h"

ColorParams storedColorParams() {
  ColorParams p;
  p.raw = settingsFuture<bool>(kColorRawKey, p.raw).value();
  for (const ColorIntSetting& s : kColorIntSettings) p.*s.field = settingsFuture<int>(s.key, p.*s.field).value();
  return p;
}
