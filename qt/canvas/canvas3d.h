#pragma once
// Canvas3D: an OpenGL widget divided into views, each drawn by an ordered
// list of delegates (renderers and navigators) that also receive the
// widget's mouse, wheel, key and touch input. Canvases share one GL context
// group; the first one installs the GL hooks, so every GL stage works in it.
// A 30 ms timer repaints when something marked the canvas dirty and moves
// view rectangles towards their targets. Main thread only.

#include <QGLWidget>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/future.h"
#include "qt/canvas/canvas_delegate.h"
#include "qt/canvas/canvas_view.h"

class Std2DNavigationImpl;

class Canvas3D : public QGLWidget {
  Q_OBJECT

 public:
  explicit Canvas3D(QWidget* parent = nullptr);
  ~Canvas3D() override;

  // A new view; ids count from 0 (the canvas's own background view is the
  // first). An empty name becomes "tile" and the id. The order key is the
  // number of views, this one included.
  int addView(const std::string& name = std::string());
  // Fractions of the widget, posted to the view's viewport future as
  // (left, top, right - left, bottom - top).
  void setViewport(int view, double left, double top, double right, double bottom);
  // While `rect` holds a value it replaces the viewport.
  void setPixelRect(int view, Future_<PixelRect> rect);
  // Views are drawn in ascending key order.
  void setOrder(int view, int key);
  void setBackground(int view, float r, float g, float b, bool clear = true);
  // The delegates of the future's current value draw in the view and take
  // input; a change of the future repaints. Returns the delegate id.
  int addDelegate(int view, Future_<CanvasDelegates> delegates);
  // A Std2DNavigationImpl added as a delegate of the view.
  std::shared_ptr<Std2DNavigationImpl> addNavigator(int view);
  // The first navigator added, and its view; null when none was.
  std::shared_ptr<Std2DNavigationImpl> navigator(int* view = nullptr) const;
  // The size of the picture an image renderer draws in `view` now (its
  // texture's first region); false when none draws there.
  bool pictureSize(int view, int& width, int& height) const;

  // Requests a repaint at the next timer tick.
  void markDirty() { dirty_ = true; }
  bool dirty() const { return dirty_; }

  // The view's current pixel rectangle and name; an empty rectangle and
  // name for an unknown id.
  PixelRect viewRect(int view) const;
  std::string viewName(int view) const;
  std::vector<int> viewIds() const;

  // The live canvases in creation order; painting moves a canvas to the end.
  static const std::vector<Canvas3D*>& canvases();

 protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;
  void timerEvent(QTimerEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  struct DelegateEntry {
    int view;
    Future_<CanvasDelegates> delegates;
    int id;
    FutureHandle watch;  // marks the canvas dirty when the delegates change
  };

  // Calls `f` on every delegate of every entry: "c3d" ones first, then
  // "c2d" ones, entry by entry.
  template <class F>
  void dispatch(F f);
  void mouseEvent(int code, QMouseEvent* event);
  std::vector<int> drawOrder() const;
  void drawView(int id, CanvasView& view);
  void updateRects(bool jump);

  std::map<int, CanvasView> views_;
  std::vector<DelegateEntry> entries_;
  std::vector<std::pair<int, std::shared_ptr<Std2DNavigationImpl>>> navigators_;  // view, navigator
  int nextView_ = 0;
  int nextDelegate_ = 0;
  bool dirty_ = true;
  int timer_ = 0;
};
