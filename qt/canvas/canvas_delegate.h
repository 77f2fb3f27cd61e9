#pragma once
// Delegates draw into a canvas view and take its input: renderers draw,
// navigators turn input into the visible part of the scene. A delegate is
// called only in the passes of its kind ("c2d" or "c3d"). Main thread.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qt/canvas/canvas_types.h"

class Canvas3D;

class CanvasDelegateImpl {
 public:
  explicit CanvasDelegateImpl(std::string kind) : kind_(std::move(kind)) {}
  virtual ~CanvasDelegateImpl() = default;
  CanvasDelegateImpl(const CanvasDelegateImpl&) = delete;
  CanvasDelegateImpl& operator=(const CanvasDelegateImpl&) = delete;

  const std::string& kind() const { return kind_; }

  // In the view's draw pass of the delegate's kind, with the view's pixel
  // rectangle; navigators set up their transform here, renderers draw.
  virtual void apply(const PixelRect& viewport, Canvas3D* canvas) {
    (void)viewport;
    (void)canvas;
  }
  virtual void hook() {}
  // Drawn on top of the view, with identity matrices.
  virtual void overlay(const PixelRect& viewport) { (void)viewport; }
  // Input in widget pixels; the results do not stop the dispatch.
  virtual bool mouse(int code, int x, int y, int modifiers) {
    (void)code, (void)x, (void)y, (void)modifiers;
    return false;
  }
  virtual bool wheel(int x, int y, int delta, int modifiers) {
    (void)x, (void)y, (void)delta, (void)modifiers;
    return false;
  }
  virtual bool key(int key, int modifiers) {
    (void)key, (void)modifiers;
    return false;
  }
  // The current fingers; a touch end delivers an empty list.
  virtual bool touch(const TouchPoints& points) {
    (void)points;
    return false;
  }

 private:
  std::string kind_;
};

inline constexpr const char kCanvas2DKind[] = "c2d";
inline constexpr const char kCanvas3DKind[] = "c3d";

// The base of every delegate of this system: kind "c2d".
class Canvas2DDelegateImpl : public CanvasDelegateImpl {
 public:
  Canvas2DDelegateImpl() : CanvasDelegateImpl(kCanvas2DKind) {}
};

// The value of a delegate future: the delegates drawn in one view.
using CanvasDelegates = std::vector<std::shared_ptr<CanvasDelegateImpl>>;
