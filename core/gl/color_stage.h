#pragma once
// The colour stage as futures: frames of colour cameras are demosaiced and
// colour-corrected on the GPU with the stored colour settings; everything
// else passes unchanged. Main thread.

#include <string>

#include "core/async/future.h"
#include "core/color/color_params.h"
#include "core/image/image_frame.h"

// The seven colour settings; all but `raw` in thousandths.
struct ColorSettingsFutures {
  Future_<bool> raw;           // show the raw mosaic (stage bypass)
  Future_<int> blackLevel1k;   // black level
  Future_<int> brightness1k;   // brightness gain
  Future_<int> gamma1k;        // gamma exponent
  Future_<int> red1k;          // red balance
  Future_<int> green1k;        // green balance
  Future_<int> blue1k;         // blue balance
};

// The settings' current values; one that holds no value counts as its
// default.
ColorParams currentColorParams(const ColorSettingsFutures& settings);

// Recomputed whenever the frame or a setting changes: a copy of the frame,
// whose image is replaced by the demosaiced "gltex" RGB24 picture when raw
// output is off and the frame is a colour mosaic. An empty frame while the
// frame future holds no value. Settings that hold no value count as their
// defaults.
Future_<ImageFrame> colorStageFuture(Future_<ImageFrame> frames, ColorSettingsFutures settings);

// True while the device named by `deviceName` ("type:serial") is a colour
// camera.
Future_<bool> isColorDeviceFuture(Future_<std::string> deviceName);
