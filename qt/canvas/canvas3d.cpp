/*
 * Draws an OpenGL widget divided into views. Each view has a pixel rectangle, an order key, a
 * background and a camera, and is drawn by delegate lists that come from futures. Setters and
 * delegate futures mark the canvas dirty. A 30 ms timer turns the dirty flag into one repaint and
 * moves each view's rectangle a step toward its target. paintGL draws the views in order-key
 * order: 3D delegates under the view's camera, then 2D delegates, then their overlays. Input goes
 * to every ready delegate of every view. All canvases share a list whose back is the one painted
 * or created last.
 */
#include <GL/glew.h>

#include "qt/canvas/canvas3d.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QTouchEvent>
#include <QWheelEvent>
#include <algorithm>

#include "core/async/function_future.h"
#include "core/gl/gl_hooks.h"
#include "qt/canvas/canvas_list.h"
#include "qt/canvas/complex_image_render.h"
#include "qt/canvas/std_2d_navigation.h"

namespace {

// Combines Qt modifiers into the canvas's own flags; for example, Ctrl+Shift gives kModCtrl |
// kModShift.
int modifierCode(Qt::KeyboardModifiers m) {
  return (m & Qt::ControlModifier ? kModCtrl : 0) | (m & Qt::AltModifier ? kModAlt : 0) |
         (m & Qt::ShiftModifier ? kModShift : 0);
}

// 0 for buttons other than left, middle and right.
int buttonOffset(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::MiddleButton: return 2;
    case Qt::RightButton: return 3;
    default: return 0;
  }
}

Canvas3D* lastLiveCanvas() { return canvasList().empty() ? nullptr : canvasList().back(); }

}  // namespace

// The second QGLWidget argument is the share widget, so GL objects are shared with the last live
// canvas; it is null for the first canvas.
Canvas3D::Canvas3D(QWidget* parent) : QGLWidget(parent, lastLiveCanvas()) {
  setMouseTracking(true);
  setAttribute(Qt::WA_AcceptTouchEvents);
  setFocusPolicy(Qt::StrongFocus);
  canvasList().push_back(this);
  installCanvasGLHooks();
  // The canvas's own view lies beneath the ones screens add.
  const int background = addView();
  setViewport(background, 0, 0, 1, 1);
  // Key -1 puts the background view before views keyed by addView, whose keys start at 1.
  setOrder(background, -1);
  // The timer id is kept so that timerEvent can tell this timer from others.
  timer_ = startTimer(30, Qt::CoarseTimer);
}

Canvas3D::~Canvas3D() {
  // The timer is stopped first so no tick reaches a canvas being torn down.
  killTimer(timer_);
  auto& list = canvasList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Delegates may release GL objects: do it while this context still lives.
  makeCurrent();
  entries_.clear();
  views_.clear();
  doneCurrent();
}

const std::vector<Canvas3D*>& Canvas3D::canvases() { return canvasList(); }

int Canvas3D::addView(const std::string& name) {
  const int id = nextView_++;
  CanvasView& v = views_[id];
  v.name = name.empty() ? "tile" + std::to_string(id) : name;
  // The default key is the view count including this view, so later views draw above earlier ones:
  // the first gets 1, the second 2.
  v.order.set(int(views_.size()));
  markDirty();
  return id;
}

void Canvas3D::setViewport(int view, double left, double top, double right, double bottom) {
  auto it = views_.find(view);
  // Unknown view ids are ignored here and in the setters below.
  if (it == views_.end()) return;
  // Stored as origin plus size; for example, left 0.25 and right 0.75 give width 0.5.
  it->second.viewport.post(CanvasRect{left, top, right - left, bottom - top});
  markDirty();
}

void Canvas3D::setPixelRect(int view, Future_<PixelRect> rect) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  it->second.pixelRect = std::move(rect);
  markDirty();
}

void Canvas3D::setOrder(int view, int key) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  it->second.order.post(key);
  markDirty();
}

void Canvas3D::setBackground(int view, float r, float g, float b, bool clear) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  it->second.background = {r, g, b};
  it->second.clearColor = clear;
  markDirty();
}

int Canvas3D::addDelegate(int view, Future_<CanvasDelegates> delegates) {
  const int id = nextDelegate_++;
  // The watch marks the canvas dirty when the delegates future notifies, and it is kept in the
  // entry beside that future.
  FutureHandle watch = functionFuture({delegates}, [this]() { markDirty(); }, false);
  entries_.push_back(DelegateEntry{view, std::move(delegates), id, std::move(watch)});
  markDirty();
  return id;
}

std::shared_ptr<Std2DNavigationImpl> Canvas3D::addNavigator(int view) {
  auto navigator = std::make_shared<Std2DNavigationImpl>(this);
  // The navigator is also a delegate, so it takes part in drawing and input like any other.
  addDelegate(view, makeValueFuture<CanvasDelegates>(CanvasDelegates{navigator}));
  navigators_.emplace_back(view, navigator);
  return navigator;
}

std::shared_ptr<Std2DNavigationImpl> Canvas3D::navigator(int* view) const {
  if (navigators_.empty()) return nullptr;
  // Only the first navigator added is reported.
  if (view) *view = navigators_.front().first;
  return navigators_.front().second;
}

bool Canvas3D::pictureSize(int view, int& width, int& height) const {
  for (const DelegateEntry& e : entries_) {
    if (e.view != view || !e.delegates.isReady()) continue;
    for (const auto& d : e.delegates.value()) {
      // The first ready renderer in the view that has a texture decides the result; later ones are
      // not looked at, even if this size is zero.
      const auto* renderer = dynamic_cast<const ComplexImageRenderImpl*>(d.get());
      if (!renderer || !renderer->texture()) continue;
      const GLTextureImageRef& t = renderer->texture();
      const ImageRegion shown =
          t->regions().empty() ? ImageRegion{0, 0, t->width(), t->height()} : t->regions().front();
      width = shown.width;
      height = shown.height;
      return width > 0 && height > 0;
    }
  }
  return false;
}

PixelRect Canvas3D::viewRect(int view) const {
  auto it = views_.find(view);
  return it == views_.end() ? PixelRect() : it->second.rect;
}

std::string Canvas3D::viewName(int view) const {
  auto it = views_.find(view);
  return it == views_.end() ? std::string() : it->second.name;
}

std::vector<int> Canvas3D::viewIds() const {
  std::vector<int> ids;
  for (const auto& [id, view] : views_) ids.push_back(id);
  return ids;
}

void Canvas3D::initializeGL() {
  initGLEntryPoints();
  glEnable(GL_DEPTH_TEST);
}

void Canvas3D::resizeGL(int width, int height) {
  glViewport(0, 0, width, height);
  updateRects(true);
}

void Canvas3D::updateRects(bool jump) {
  for (auto& [id, view] : views_) {
    const PixelRect target = viewTargetRect(view, width(), height());
    // A resize passes jump, so rectangles snap to the target; the timer steps them with
    // smoothRectStep.
    const PixelRect next = jump ? target : smoothRectStep(view.rect, target);
    if (next != view.rect) {
      view.rect = next;
      markDirty();
    }
  }
}

std::vector<int> Canvas3D::drawOrder() const {
  std::vector<std::pair<int, int>> keyed;
  // A key that is not ready counts as 0. The stable sort keeps views with equal keys in views_'s
  // iteration order.
  for (const auto& [id, view] : views_) keyed.emplace_back(view.order.isReady() ? view.order.value() : 0, id);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> ids;
  for (const auto& k : keyed) ids.push_back(k.second);
  return ids;
}

void Canvas3D::paintGL() {
  auto& list = canvasList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  // Moving to the back makes this canvas the one that new canvases share with.
  list.push_back(this);

  GLScope scope;  // this context is current: the scope only counts
  glClearColor(0, 0, 0, 0);
  // Clears the whole widget to transparent black before any view draws.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (int id : drawOrder()) drawView(id, views_[id]);
  // Restores the whole-widget viewport after the views set their own.
  glViewport(0, 0, width(), height());
}

void Canvas3D::drawView(int id, CanvasView& view) {
  const PixelRect& r = view.rect;
  if (r.width() <= 0 || r.height() <= 0) return;
  // GL rows count from the bottom.
  const int glY = height() - 1 - r.y2;
  glViewport(r.x1, glY, r.width(), r.height());
  glScissor(r.x1, glY, r.width(), r.height());
  // The scissor confines the clear to the view's rectangle, because glViewport does not limit
  // glClear.
  glEnable(GL_SCISSOR_TEST);
  glClearColor(view.background[0], view.background[1], view.background[2], 0);
  // Without clearColor only depth is cleared, so the views drawn earlier show through.
  glClear(view.clearColor ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);

  auto forKind = [&](const char* kind, auto call) {
    for (DelegateEntry& e : entries_) {
      if (e.view != id || !e.delegates.isReady()) continue;
      const CanvasDelegates* list = e.delegates.valuePtr();
      if (!list) continue;
      for (const auto& d : *list)
        if (d && d->kind() == kind) call(*d);
    }
  };

  const CanvasCamera& cam = view.current;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // An orthographic projection over the camera box (x from box[0] to box[2], y from box[1] to
  // box[3]), with a wide depth range.
  glOrtho(cam.box[0], cam.box[2], cam.box[1], cam.box[3], -2000000, 2000000);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(cam.matrix.data());
  glEnable(GL_DEPTH_TEST);
  forKind(kCanvas3DKind, [&](CanvasDelegateImpl& d) { d.apply(r, this); });

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The 2D delegates start from identity matrices with the depth test off.
  glDisable(GL_DEPTH_TEST);
  // Matrices are not attributes: a navigator's transform stays in force for
  // the renderers after it.
  forKind(kCanvas2DKind, [&](CanvasDelegateImpl& d) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    d.apply(r, this);
    glPopAttrib();
  });

  // Resets the modelview before the overlays so a transform left by apply does not move them;
  // overlays run after every 2D apply.
  glLoadIdentity();
  forKind(kCanvas2DKind, [&](CanvasDelegateImpl& d) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    d.overlay(r);
    glPopAttrib();
  });
}

void Canvas3D::timerEvent(QTimerEvent* event) {
  // Other timers go to the base class.
  if (event->timerId() != timer_) {
    QGLWidget::timerEvent(event);
    return;
  }
  for (auto& [id, view] : views_) {
    if (view.cameraProgress >= 1) continue;
    // Progress rises 0.05 per tick up to 1, so it goes from 0 to 1 in 20 ticks.
    view.cameraProgress = std::min(1.0, view.cameraProgress + 0.05);
    view.current = view.target;
  }
  // Any number of markDirty calls between ticks give one update.
  if (dirty_) {
    dirty_ = false;
    update();
  }
  // Runs after the dirty check, so a rectangle moved here is repainted on the next tick.
  updateRects(false);
}

template <class F>
void Canvas3D::dispatch(F f) {
  // Copies: a delegate may change the entries or the lists it is in.
  const std::vector<DelegateEntry> entries = entries_;
  for (const DelegateEntry& e : entries) {
    if (!e.delegates.isReady() || !e.delegates.valuePtr()) continue;
    const CanvasDelegates list = *e.delegates.valuePtr();
    // Within each entry, 3D delegates get the event before 2D ones.
    for (const char* kind : {kCanvas3DKind, kCanvas2DKind})
      for (const auto& d : list)
        if (d && d->kind() == kind) f(*d);
  }
}

void Canvas3D::mouseEvent(int code, QMouseEvent* event) {
  const int x = event->pos().x(), y = event->pos().y(), mods = modifierCode(event->modifiers());
  dispatch([&](CanvasDelegateImpl& d) { d.mouse(code, x, y, mods); });
}

void Canvas3D::mousePressEvent(QMouseEvent* event) {
  // The press code is kMouseMove plus 1, 2 or 3 for left, middle or right; other buttons send
  // nothing.
  if (const int b = buttonOffset(event->button())) mouseEvent(kMouseMove + b, event);
}

void Canvas3D::mouseDoubleClickEvent(QMouseEvent* event) {
  if (const int b = buttonOffset(event->button())) mouseEvent(kMouseRightPress + b, event);
}

void Canvas3D::mouseReleaseEvent(QMouseEvent* event) {
  if (const int b = buttonOffset(event->button())) mouseEvent(kMouseRightDoubleClick + b, event);
}

void Canvas3D::mouseMoveEvent(QMouseEvent* event) { mouseEvent(kMouseMove, event); }

void Canvas3D::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint();
  const int delta = event->angleDelta().y();
  const int mods = modifierCode(event->modifiers());
  dispatch([&](CanvasDelegateImpl& d) { d.wheel(p.x(), p.y(), delta, mods); });
}

void Canvas3D::keyPressEvent(QKeyEvent* event) {
  const int key = event->key(), mods = modifierCode(event->modifiers());
  dispatch([&](CanvasDelegateImpl& d) { d.key(key, mods); });
}

bool Canvas3D::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      TouchPoints points;
      // TouchEnd sends an empty point list.
      if (event->type() != QEvent::TouchEnd)
        for (const QTouchEvent::TouchPoint& p : static_cast<QTouchEvent*>(event)->touchPoints())
          points.push_back(TouchPoint{p.id(), float(p.pos().x()), float(p.pos().y())});
      dispatch([&](CanvasDelegateImpl& d) { d.touch(points); });
      // Accepting TouchBegin lets Qt keep sending the rest of the touch sequence.
      event->accept();
      return true;
    }
    default:
      return QGLWidget::event(event);
  }
}
