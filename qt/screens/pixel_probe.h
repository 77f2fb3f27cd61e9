#pragma once
// The pixel probe's reading of one point of the live picture. Main thread.

#include <QString>

#include "core/color/color_params.h"
#include "core/color/cpu_color_proc.h"
#include "core/image/image_frame.h"
#include "core/pano/sensor_pixel.h"
#include "core/pano/stitch_layout.h"

struct ProbeReading {
  int mosaicX = 0, mosaicY = 0;  // in the stitched mosaic
  SensorPixel sensor;            // sensor -1 when the layout does not say
  int raw = 0;                   // the mosaic's value
  bool hasColour = false;
  int r = 0, g = 0, b = 0;       // after the colour stage
};

// Reads the stitched mosaic `shown` at (x, y) (inside it), naming the sensor
// pixel through `layout`; for a colour camera's mosaic with the colour stage
// on, also the colour the stage makes of it, from the pixel's neighbourhood.
ProbeReading probeMosaic(const ImageFrame& shown, int x, int y, const StitchLayout& layout,
                         const ColorParams& params, CPUColorProc& colour);

// "S3 (412, 233) raw 187 RGB 201 180 97" (sensors count from 1).
QString probeText(const ProbeReading& reading);
