#pragma once
// The display's own colour stage, for colour work on the main thread. The GL
// layer registers a factory for it; the factory makes a processor only where
// a GL context can be had (the program, once its display is up). Elsewhere,
// as in the command-line tool, there is none and callers use CPUColorProc,
// which gives the same pictures within one level.

#include <functional>
#include <memory>

#include "core/color/color_params.h"
#include "core/image/image.h"

class MainThreadColorProc {
 public:
  virtual ~MainThreadColorProc() = default;
  // The demosaiced picture of a GRAY8 mosaic (first red sample at (1, 1)) as
  // a local RGB24 image; empty when it could not be made (the caller then
  // falls back to the CPU). `params.raw` is not looked at. Main thread.
  virtual Image process(const Image& mosaic, const ColorParams& params) = 0;
};

using MainThreadColorProcFactory = std::function<std::unique_ptr<MainThreadColorProc>()>;

// Installs the factory (a static registration object, before main).
void setMainThreadColorProcFactory(MainThreadColorProcFactory factory);
// A processor from the installed factory; null without one, or when the
// factory has no context to work in. Main thread.
std::unique_ptr<MainThreadColorProc> makeMainThreadColorProc();
