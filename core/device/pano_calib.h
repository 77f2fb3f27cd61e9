#pragma once
// The panorama calibration of a camera: three presets of four seams, each
// seam a horizontal overlap (x) and a vertical offset (y) in whole pixels;
// one preset is active. Main thread only.

#include "core/async/future.h"
#include "core/device/device_interfaces.h"

namespace DeviceInterfaces {

class PanoCalibImpl : public DeviceInterfaceImpl {
 public:
  // Seam 0..3, component 0 (x) or 1 (y) of the active preset; an empty
  // handle for any other seam or component.
  virtual Future_<int> value(int seam, int component) = 0;
  // Edits the active preset in memory; ignored outside the ranges above.
  virtual void setValue(int seam, int component, int value) = 0;
  virtual Future_<int> presetCount() = 0;
  virtual Future_<int> activePreset() = 0;
  // Makes `index` active and publishes its values; memory only.
  virtual void selectPreset(int index) = 0;
  // Writes the whole record (all presets, the active index) to the camera.
  virtual void save() = 0;
  // True once the record was read, or reading it was given up.
  virtual bool ready() = 0;
};

}  // namespace DeviceInterfaces
