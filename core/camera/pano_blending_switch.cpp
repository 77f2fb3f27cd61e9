#include "core/camera/pano_blending_switch.h"

ValueFuture_<bool> panoBlendingSwitch() {
  // Never destroyed: futures may still refer to it during exit.
  static auto* shared = new ValueFuture_<bool>(makeValueFuture(true));
  return *shared;
}
