/*
 * Std2DNavigationImpl keeps a target window of the unit-square scene and turns input into changes
 * of it. Right-button drags and one-finger moves pan, a left-button drag draws a rubber band that
 * zooms, and the wheel, double taps and pinches zoom about a point. Each new window passes through
 * applyWindowRules and marks the canvas dirty. In each draw pass, apply records the view's pixel
 * rectangle, eases the displayed window towards the target and multiplies the matching transform
 * onto the current matrix; before that first pass the mouse, wheel and touch handlers decline.
 */
#include <GL/glew.h>

#include "qt/canvas/std_2d_navigation.h"

#include <algorithm>
#include <cmath>

#include "core/async/clock.h"
#include "qt/bind/window_log.h"
#include "qt/canvas/canvas3d.h"

namespace {

// The smallest window side in scene units, a hundredth of the scene.
constexpr double kMinSide = 0.01;
// A finger moving further than this from where it went down is a pan, not a tap.
constexpr double kTapSlop = 10;                // pixels
// Two taps within one second make a double tap.
constexpr std::uint64_t kDoubleTapMicros = 1000000;

bool nearlyEqual(const SceneWindow& a, const SceneWindow& b) {
  // 2^-52, about 2.2e-16: a difference of 1 shrinking by 0.3 per pass falls below it after about
  // 30 passes.
  const double eps = std::ldexp(1.0, -52);
  return std::abs(a.x0 - b.x0) <= eps && std::abs(a.y0 - b.y0) <= eps && std::abs(a.x1 - b.x1) <= eps &&
         std::abs(a.y1 - b.y1) <= eps;
}

// Scales the window by k about scene point (px, py); k below 1 zooms in, and the point keeps its
// place on screen.
SceneWindow scaled(const SceneWindow& w, double px, double py, double k) {
  return SceneWindow{px + (w.x0 - px) * k, py + (w.y0 - py) * k, px + (w.x1 - px) * k, py + (w.y1 - py) * k};
}

double distance(const TouchPoint& a, const TouchPoint& b) {
  return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y));
}

}  // namespace

Std2DNavigationImpl::Std2DNavigationImpl(Canvas3D* canvas) : canvas_(canvas) {}

// A too small window becomes a kMinSide square at its top-left corner. It is then shifted off
// negative coordinates, cut to side 1 and shifted back from beyond 1, so the result lies inside
// the unit square. Example: (-0.2, 0.1, 0.3, 0.6) becomes (0, 0.1, 0.5, 0.6).
SceneWindow Std2DNavigationImpl::applyWindowRules(SceneWindow w) {
  if (w.x1 - w.x0 < kMinSide || w.y1 - w.y0 < 0.00001) {
    w.x1 = w.x0 + kMinSide;
    w.y1 = w.y0 + kMinSide;
  }
  if (w.x0 < 0) {
    w.x1 -= w.x0;
    w.x0 = 0;
  }
  if (w.y0 < 0) {
    w.y1 -= w.y0;
    w.y0 = 0;
  }
  if (w.x1 - w.x0 > 1) w.x1 = w.x0 + 1;
  if (w.y1 - w.y0 > 1) w.y1 = w.y0 + 1;
  if (w.x1 > 1) {
    w.x0 -= w.x1 - 1;
    w.x1 = 1;
  }
  if (w.y1 > 1) {
    w.y0 -= w.y1 - 1;
    w.y1 = 1;
  }
  return w;
}

void Std2DNavigationImpl::changed() {
  if (canvas_) canvas_->markDirty();
}

void Std2DNavigationImpl::setWindow(const SceneWindow& window) {
  target_ = applyWindowRules(window);
  changed();
}

void Std2DNavigationImpl::setViewport(const PixelRect& viewport) {
  viewport_ = viewport;
  known_ = true;
}

void Std2DNavigationImpl::pixelToScene(double px, double py, double& sx, double& sy) const {
  // During a drag the window from the drag's start is used, so the anchor's scene point stays
  // fixed while target_ moves. Example: with the viewport at x 0, 100 pixels wide, over window 0
  // to 1, pixel 50 is scene x 0.5.
  const SceneWindow& w = dragging_ ? dragWindow_ : target_;
  const double fx = (px - viewport_.x1) / double(viewport_.width());
  const double fy = (py - viewport_.y1) / double(viewport_.height());
  sx = w.x0 + fx * (w.x1 - w.x0);
  sy = w.y0 + fy * (w.y1 - w.y0);
}

void Std2DNavigationImpl::zoomAbout(double px, double py, double k) {
  // Leaves the window unchanged when either side would fall under kMinSide; (px, py) are scene
  // coordinates.
  if ((target_.x1 - target_.x0) * k < kMinSide || (target_.y1 - target_.y0) * k < kMinSide) return;
  setWindow(scaled(target_, px, py, k));
}

void Std2DNavigationImpl::apply(const PixelRect& viewport, Canvas3D* canvas) {
  setViewport(viewport);
  // Each pass moves the displayed window 70 % of the remaining way and requests another paint,
  // until every coordinate is within nearlyEqual's tolerance; then it snaps.
  if (nearlyEqual(displayed_, target_)) {
    displayed_ = target_;
  } else {
    displayed_ = SceneWindow{0.7 * target_.x0 + 0.3 * displayed_.x0, 0.7 * target_.y0 + 0.3 * displayed_.y0,
                             0.7 * target_.x1 + 0.3 * displayed_.x1, 0.7 * target_.y1 + 0.3 * displayed_.y1};
    if (canvas) canvas->markDirty();
  }
  // Scene (x, y) to clip coordinates: x0 to the left edge, y0 to the top.
  const double sx = 2 / (displayed_.x1 - displayed_.x0);
  const double sy = -2 / (displayed_.y1 - displayed_.y0);
  // Column-major, with z flattened to 0: x' = sx (x - x0) - 1 and y' = sy (y - y0) + 1, so x1
  // reaches 1 and y1 reaches -1. Example: displayed 0.25 to 0.75 gives sx = 4.
  const GLdouble m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0, 0, -1 - sx * displayed_.x0, 1 - sy * displayed_.y0, 0, 1};
  glMultMatrixd(m);
}

void Std2DNavigationImpl::overlay(const PixelRect&) {
  // The band is drawn in target_ coordinates under identity matrices, with clip coordinates
  // computed by hand.
  if (!banding_) return;
  const SceneWindow& w = target_;
  auto clipX = [&](double x) { return 2 * (x - w.x0) / (w.x1 - w.x0) - 1; };
  auto clipY = [&](double y) { return 1 - 2 * (y - w.y0) / (w.y1 - w.y0); };
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glColor4f(0, 1, 0, 1);
  glLineWidth(2);
  // A band dragged down and right is drawn as a box; any other direction is drawn as a line.
  if (bandBx_ > bandAx_ && bandBy_ > bandAy_) {
    glBegin(GL_LINE_LOOP);
    glVertex2d(clipX(bandAx_), clipY(bandAy_));
    glVertex2d(clipX(bandBx_), clipY(bandAy_));
    glVertex2d(clipX(bandBx_), clipY(bandBy_));
    glVertex2d(clipX(bandAx_), clipY(bandBy_));
    glEnd();
  } else {
    glBegin(GL_LINES);
    glVertex2d(clipX(bandAx_), clipY(bandAy_));
    glVertex2d(clipX(bandBx_), clipY(bandBy_));
    glEnd();
  }
  // Restores white so later draws are not tinted green.
  glColor4f(1, 1, 1, 1);
}

void Std2DNavigationImpl::startDrag(double px, double py) {
  pixelToScene(px, py, anchorX_, anchorY_);
  dragWindow_ = target_;
  dragging_ = true;
}

void Std2DNavigationImpl::dragTo(double px, double py) {
  double sx = 0, sy = 0;
  pixelToScene(px, py, sx, sy);
  // The window shifts by the anchor's scene point minus the pointer's, both mapped through the
  // drag-start window, so the anchored point follows the pointer.
  const double dx = anchorX_ - sx, dy = anchorY_ - sy;
  setWindow(SceneWindow{dragWindow_.x0 + dx, dragWindow_.y0 + dy, dragWindow_.x1 + dx, dragWindow_.y1 + dy});
}

void Std2DNavigationImpl::endRubberBand() {
  banding_ = false;
  const double ax = bandAx_, ay = bandAy_, bx = bandBx_, by = bandBy_;
  // Down-right: a square window with the band's larger side, centred on the band. Right only: zoom
  // in 2x about the start. Down only: zoom out 2x. Up, left or a click: the whole scene.
  if (bx > ax && by > ay) {
    const double side = std::max(bx - ax, by - ay);
    const double cx = (ax + bx) / 2, cy = (ay + by) / 2;
    setWindow(SceneWindow{cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2});
  } else if (bx > ax) {
    zoomAbout(ax, ay, 0.5);
  } else if (by > ay) {
    zoomAbout(ax, ay, 2);
  } else {
    setWindow(SceneWindow{});
  }
  // Repaints even when zoomAbout declined, so the band disappears.
  changed();
}

bool Std2DNavigationImpl::mouse(int code, int x, int y, int) {
  // pixelToScene needs a viewport, which only apply records.
  if (!known_) return false;
  switch (code) {
    case kMouseRightPress:
      startDrag(x, y);
      return true;
    case kMouseRightRelease:
      // Ending the drag makes pixelToScene use target_ again.
      dragging_ = false;
      return true;
    case kMouseLeftPress:
      pixelToScene(x, y, bandAx_, bandAy_);
      bandBx_ = bandAx_;
      bandBy_ = bandAy_;
      banding_ = true;
      changed();
      return true;
    case kMouseLeftRelease:
      // Only a release that ends a band started here is taken.
      if (!banding_) return false;
      pixelToScene(x, y, bandBx_, bandBy_);
      endRubberBand();
      return true;
    case kMouseMove:
      if (dragging_) {
        dragTo(x, y);
        return true;
      }
      if (banding_) {
        pixelToScene(x, y, bandBx_, bandBy_);
        changed();
        return true;
      }
      return false;
    default:
      return false;
  }
}

bool Std2DNavigationImpl::wheel(int x, int y, int delta, int) {
  if (!known_ || dragging_ || banding_) return false;
  double sx = 0, sy = 0;
  pixelToScene(x, y, sx, sy);
  // A delta below 1 widens the window by 1.2 (zoom out); a positive one shrinks it by 0.8 (zoom
  // in), about the scene point under the pointer.
  zoomAbout(sx, sy, delta < 1 ? 1.2 : 0.8);
  return true;
}

void Std2DNavigationImpl::tapped(const TouchPoint& at) {
  const std::uint64_t now = nowMicros();
  // A zero time means no first tap is pending; a first tap, or one at least a second after the
  // last, only records its time.
  if (lastTapMicros_ == 0 || now - lastTapMicros_ >= kDoubleTapMicros) {
    lastTapMicros_ = now;
    return;
  }
  lastTapMicros_ = 0;  // the pair is consumed
  double sx = 0, sy = 0;
  pixelToScene(at.x, at.y, sx, sy);
  LUMARO_INFO(lcUi) << at.x << " " << at.y << " " << sx << " " << sy;
  if ((target_.x1 - target_.x0) / 2 < kMinSide || (target_.y1 - target_.y0) / 2 < kMinSide) return;
  zoomAbout(sx, sy, 0.5);
}

bool Std2DNavigationImpl::touch(const TouchPoints& points) {
  if (!known_) return false;
  // The previous count tells a new touch from a continuation.
  const int previous = fingers_;
  fingers_ = int(points.size());
  if (points.empty()) {
    // A tap needs exactly one finger that never moved more than kTapSlop from where it went down.
    if (tapPossible_ && previous == 1) tapped(down_);
    tapPossible_ = touchPanning_ = pinching_ = dragging_ = false;
    return true;
  }
  if (points.size() == 1) {
    const TouchPoint& p = points.front();
    if (previous == 0) {
      down_ = p;
      tapPossible_ = true;
      return true;
    }
    if (previous > 1) return true;  // one finger left after a pinch: wait for the end
    if (distance(p, down_) > kTapSlop) tapPossible_ = false;
    if (!touchPanning_ && !tapPossible_) {
      touchPanning_ = true;
      // The pan starts at the down position, so the distance already moved within the slop is not
      // lost.
      startDrag(down_.x, down_.y);
    }
    if (touchPanning_) dragTo(p.x, p.y);
    return true;
  }
  tapPossible_ = false;
  touchPanning_ = dragging_ = false;
  // Only the first two fingers count; the anchor is the first finger's scene point when the pinch
  // starts.
  const double d = distance(points[0], points[1]);
  if (!pinching_) {
    pinching_ = true;
    pinchStartDistance_ = d;
    pinchWindow_ = target_;
    pixelToScene(points[0].x, points[0].y, pinchX_, pinchY_);
    return true;
  }
  // The start window is scaled by start distance / current distance about the anchor: fingers
  // twice as far apart halve the window, a 2x zoom in.
  if (d > 0 && pinchStartDistance_ > 0) setWindow(scaled(pinchWindow_, pinchX_, pinchY_, pinchStartDistance_ / d));
  return true;
}
