/*
 * Computes where a view's rectangle should go and moves it there gradually: viewTargetRect chooses
 * the target, and each smoothRectStep call takes one step.
 */
#include "qt/canvas/canvas_view.h"

#include <cmath>

namespace {

// floor(k a + (1 - k) b), or b when that would not move a != b.
int approach(int a, int b) {
  const double k = 0.8;
  // Example: from 0 to 100 the steps are 20, 36 and so on; from 99 to 100, floor(99.2) = 99 would
  // stall, so 100 is taken.
  const int next = int(std::floor(k * a + (1 - k) * b));
  return next == a && a != b ? b : next;
}

}  // namespace

PixelRect viewTargetRect(const CanvasView& view, int width, int height) {
  if (const PixelRect* p = view.pixelRect.isReady() ? view.pixelRect.valuePtr() : nullptr) return *p;
  const CanvasRect* v = view.viewport.isReady() ? view.viewport.valuePtr() : nullptr;
  if (!v) return view.rect;
  PixelRect r;
  // Fractions are truncated: x 0.5 with width 0.5 in a 101-pixel widget gives x1 = 50 and x2 = 99.
  r.x1 = int(v->x * width);
  r.y1 = int(v->y * height);
  r.x2 = r.x1 + int(v->width * width) - 1;
  r.y2 = r.y1 + int(v->height * height) - 1;
  return r;
}

PixelRect smoothRectStep(const PixelRect& rect, const PixelRect& target) {
  PixelRect r;
  r.x1 = approach(rect.x1, target.x1);
  r.y1 = approach(rect.y1, target.y1);
  // Width and height are smoothed rather than the far corners, and x2 and y2 are rebuilt from
  // them.
  const int w = approach(rect.width(), target.width());
  const int h = approach(rect.height(), target.height());
  r.x2 = r.x1 + w - 1;
  r.y2 = r.y1 + h - 1;
  return r;
}
