#pragma once
// Cuts the five sensor views out of a composed panorama into one capture
// (the stream's byte order: stream slot s holds sensor camproto::kSlotSensor[s]),
// applying each sensor's brightness and read-out direction.

#include <cstdint>

#include "core/usb/camera_protocol.h"
#include "core/usb/sim/sim_geometry.h"

struct SimSensorState {
  double brightness = 1.0;
  bool flipRows = true;
  bool flipColumns = true;
};

// `capture` holds camproto::kCaptureBytes. Writes each view's mean grey
// level (sampled) to `means`.
void simRenderCapture(const std::uint8_t* panorama, int panoramaWidth, const SimGeometry& geometry,
                      const SimSensorState (&sensors)[camproto::kSensorCount], std::uint8_t* capture,
                      double (&means)[camproto::kSensorCount]);
