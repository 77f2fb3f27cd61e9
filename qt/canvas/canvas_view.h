#pragma once
// A view ("tile") of a canvas: where it lies in the widget, in which order
// it is drawn, and how its pixel rectangle follows its target. Main thread.

#include <array>
#include <string>

#include "core/async/value_future.h"
#include "qt/canvas/canvas_types.h"

// A three-dimensional camera: a model-view matrix and an orthographic box.
struct CanvasCamera {
  std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::array<float, 4> box{-10000, -10000, 10000, 10000};  // left, bottom, right, top
};

struct CanvasView {
  std::string name;
  ValueFuture_<CanvasRect> viewport = makeValueFuture<CanvasRect>();
  Future_<PixelRect> pixelRect;  // used instead of the viewport while it holds a value
  ValueFuture_<int> order = makeValueFuture<int>(0);
  PixelRect rect;                // the current pixel rectangle
  std::array<float, 3> background{0, 0, 0};
  bool clearColor = true;
  CanvasCamera current, start, target;
  double cameraProgress = 1;
};

// Where the view's rectangle goes in a width x height widget: the pixel
// rectangle when it holds a value, else the viewport fractions truncated to
// pixels, else `current`.
PixelRect viewTargetRect(const CanvasView& view, int width, int height);

// One smoothing step a fifth of the way towards `target`. A step that would
// no longer move a coordinate still differing from the target takes the
// target, so that growing views arrive instead of stopping short.
PixelRect smoothRectStep(const PixelRect& rect, const PixelRect& target);
