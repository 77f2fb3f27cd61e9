/*
 * Links the stored blending setting and the global blending switch with two followers. One copies
 * each ready setting into the switch; the other writes each ready switch value back to the
 * setting. The destructor stops both.
 */
#include "qt/screens/pano_blending_setting.h"

#include "core/async/function_future.h"
#include "core/camera/pano_blending_switch.h"
#include "core/settings/settings_future.h"
#include "qt/bind/future_assign.h"

PanoBlendingSettingLink::PanoBlendingSettingLink() {
  // Defaults to on while nothing is stored.
  setting_ = settingsFuture<bool>(kPanoBlendingKey, true);
  ValueFuture_<bool> blending = panoBlendingSwitch();
  Future_<bool> setting = setting_;
  toSwitch_ = functionFuture({setting}, [setting, blending]() {
    if (setting.isReady()) blending.set(setting.value());
  });
  toSetting_ = functionFuture({blending}, [setting, blending]() {
    if (blending.isReady()) assignFuture(setting, blending.value());
  }, false);
}

PanoBlendingSettingLink::~PanoBlendingSettingLink() {
  toSetting_.clear();
  toSwitch_.clear();
}
