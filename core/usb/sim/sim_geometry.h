#pragma once
// Where the five simulated sensors look: each view is a 752 x 480 window of
// one panorama. Neighbouring views share `overlap[s]` columns; sensor s sits
// `offset[s]` rows lower in the scene than sensor 4 (the vertical
// reference). These are exactly the seam values (x, y) of the camera's
// factory calibration, in whole pixels, so that a stitch with them restores
// the panorama. All values are even so that colour mosaics keep their phase.

#include "core/usb/camera_protocol.h"

struct SimRect {
  int x = 0, y = 0, width = 0, height = 0;
};

struct SimGeometry {
  int overlap[camproto::kCalibSeams] = {96, 112, 88, 104};
  int offset[camproto::kCalibSeams] = {6, -8, 12, -4};

  // Offset of sensor k (0 for the reference sensor 4).
  int sensorOffset(int k) const { return k < camproto::kCalibSeams ? offset[k] : 0; }
  int minOffset() const;
  int maxOffset() const;
  int panoramaWidth() const;
  int panoramaHeight() const;
  // Sensor k's view in panorama coordinates.
  SimRect view(int k) const;
  // The part of the panorama that a stitch with this calibration yields
  // after cropping to the rows every view covers.
  SimRect stitched() const;
};
