/*
 * Derives the panorama's size and each view's place from the seam values; the min and max offsets
 * include 0 so that the reference sensor counts.
 */
#include "core/usb/sim/sim_geometry.h"

#include <algorithm>

using namespace camproto;

int SimGeometry::minOffset() const { return std::min(0, *std::min_element(offset, offset + kCalibSeams)); }
int SimGeometry::maxOffset() const { return std::max(0, *std::max_element(offset, offset + kCalibSeams)); }

// With the default seams: 752 * 5 - (96 + 112 + 88 + 104) = 3360 columns.
int SimGeometry::panoramaWidth() const {
  int w = kSensorWidth * kSensorCount;
  for (int s = 0; s < kCalibSeams; ++s) w -= overlap[s];
  return w;
}

int SimGeometry::panoramaHeight() const { return kSensorHeight + maxOffset() - minOffset(); }

SimRect SimGeometry::view(int k) const {
  int x = 0;
  for (int s = 0; s < k; ++s) x += kSensorWidth - overlap[s];
  return {x, sensorOffset(k) - minOffset(), kSensorWidth, kSensorHeight};
}

// With the default offsets (min -8, max 12): the rows 20 to 479 that every view covers, 460 rows
// high.
SimRect SimGeometry::stitched() const {
  return {0, maxOffset() - minOffset(), panoramaWidth(), kSensorHeight + minOffset() - maxOffset()};
}
