#pragma once
// Std2DNavigationImpl: pan, zoom and zoom-to-rectangle of a view whose
// content is the unit square. It keeps a target window, moved by input and
// always kept square and inside the unit square, and a displayed window
// that follows it smoothly at every paint.
//
// Mouse: right drag pans; the wheel zooms about the cursor (ignored while
// dragging or banding); a left-drawn rubber band zooms to the band (dragged
// right and down), in by 2 (right and up), out by 2 (left and down), or back
// to the whole image (left and up, or a click). Touch: a double tap zooms in
// by 2, one finger pans, two fingers pinch. Main thread.

#include <cstdint>
#include <functional>

#include "qt/canvas/canvas_delegate.h"

class Std2DNavigationImpl : public Canvas2DDelegateImpl {
 public:
  // `canvas` (may be null) is marked dirty by every change.
  explicit Std2DNavigationImpl(Canvas3D* canvas = nullptr);

  // Records the viewport, moves the displayed window towards the target and
  // multiplies the model-view by the transform that maps the displayed
  // window onto the viewport (depth flattened).
  void apply(const PixelRect& viewport, Canvas3D* canvas) override;
  // The rubber band while one is being drawn.
  void overlay(const PixelRect& viewport) override;
  bool mouse(int code, int x, int y, int modifiers) override;
  bool wheel(int x, int y, int delta, int modifiers) override;
  bool touch(const TouchPoints& points) override;

  // Records the viewport without drawing (apply does this at each paint).
  void setViewport(const PixelRect& viewport);
  bool viewportKnown() const { return known_; }

  const SceneWindow& window() const { return target_; }
  const SceneWindow& displayedWindow() const { return displayed_; }
  // Sets the target window, then applies the window rules.
  void setWindow(const SceneWindow& window);

  // The scene point under a widget pixel, through the target window (the
  // drag-start window while dragging).
  void pixelToScene(double px, double py, double& sx, double& sy) const;
  // Zooms about (px, py) by factor k, unless the window would become
  // narrower or lower than 0.01; then applies the window rules.
  void zoomAbout(double px, double py, double k);

  // Keeps a window square-sized, at least 0.01 wide, at most the unit
  // square and inside it.
  static SceneWindow applyWindowRules(SceneWindow w);

 private:
  void changed();
  void startDrag(double px, double py);
  void dragTo(double px, double py);
  void endRubberBand();
  void tapped(const TouchPoint& at);

  Canvas3D* canvas_;
  SceneWindow target_;
  SceneWindow displayed_;
  PixelRect viewport_;
  bool known_ = false;

  bool dragging_ = false;
  SceneWindow dragWindow_;
  double anchorX_ = 0, anchorY_ = 0;

  bool banding_ = false;
  double bandAx_ = 0, bandAy_ = 0, bandBx_ = 0, bandBy_ = 0;

  // Touch recognisers.
  int fingers_ = 0;                 // fingers in the previous touch event
  bool tapPossible_ = false;        // one finger, never a second, never far
  TouchPoint down_;                 // where the single finger went down
  bool touchPanning_ = false;
  std::uint64_t lastTapMicros_ = 0;  // 0: no tap waiting for its pair
  bool pinching_ = false;
  double pinchStartDistance_ = 0;
  SceneWindow pinchWindow_;
  double pinchX_ = 0, pinchY_ = 0;  // scene point of the first finger's start
};
