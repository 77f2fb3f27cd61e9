#pragma once
// Keeps the camera streams' blending switch and the stored setting
// "pano_blending_enabled" in step, both ways: the switch starts with the
// stored value, and a change of either reaches the other (equal values stop
// the echo). Main thread only.

#include "core/async/future.h"

class PanoBlendingSettingLink {
 public:
  PanoBlendingSettingLink();
  ~PanoBlendingSettingLink();
  PanoBlendingSettingLink(const PanoBlendingSettingLink&) = delete;
  PanoBlendingSettingLink& operator=(const PanoBlendingSettingLink&) = delete;

  const Future_<bool>& setting() const { return setting_; }

 private:
  Future_<bool> setting_;
  FutureHandle toSwitch_;
  FutureHandle toSetting_;
};
