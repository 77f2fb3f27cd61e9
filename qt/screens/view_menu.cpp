/*
 * Adds the View menu's three actions and a status-bar zoom label to a window, and implements the
 * picture commands those actions call. Each command finds the canvas of the screen now shown, asks
 * the canvas's navigator which view it drives, and then reads or replaces the navigator's window.
 * Every helper returns quietly when there is no screen, canvas, navigator or picture size. The
 * zoom label is polled on a timer and only rewritten when its text changes.
 */
#include "qt/screens/view_menu.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <cmath>

#include "qt/bind/uibind_action.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/canvas_pick.h"
#include "qt/canvas/std_2d_navigation.h"
#include "qt/screen/screen.h"
#include "qt/screen/screen_init_call.h"

namespace {

// The zoom label follows navigation promptly without costing anything
// worth counting.
constexpr int kZoomRefreshMs = 100;

// Below 10% one decimal is kept, otherwise whole percent: 4.26 gives "Zoom 4.3%", 123.4 gives
// "Zoom 123%". Zero, meaning no picture, gives an empty label.
QString zoomText(double percent) {
  if (percent <= 0) return QString();
  return QStringLiteral("Zoom %1%").arg(percent < 10 ? std::round(percent * 10) / 10 : std::round(percent));
}

void addViewMenu(QMainWindow* window) {
  bindAction(window, kViewMenuOrder, kViewMenu, "&Fit", "", {}, [] { fitPicture(currentCanvas()); });
  bindAction(window, kViewMenuOrder + 1, kViewMenu, "&1:1", "", {}, [] { pictureOneToOne(currentCanvas()); });
  bindAction(window, kViewMenuOrder + 2, kViewMenu, "F&ull Screen", "F11", {}, [window] { toggleFullScreen(window); });

  auto* zoom = new QLabel;
  zoom->setObjectName("zoom_label");
  window->statusBar()->addPermanentWidget(zoom);
  // A status bar made after its window was shown starts hidden.
  window->statusBar()->show();
  // Because the timer is a child of the label, polling ends when the label is destroyed.
  auto* timer = new QTimer(zoom);
  QObject::connect(timer, &QTimer::timeout, zoom, [zoom] {
    const QString text = zoomText(pictureZoom(currentCanvas()));
    if (zoom->text() != text) zoom->setText(text);
  });
  timer->start(kZoomRefreshMs);
}

// Registers addViewMenu under "ViewMenu" with the screen initialisation calls.
ScreenInitCall viewMenuInit("ViewMenu", addViewMenu);

}  // namespace

Canvas3D* currentCanvas() {
  const Future_<Screen*>& screen = currentScreen();
  // A screen future that is not ready yet, or that holds null, yields no canvas.
  if (!screen.isReady() || !screen.value()) return nullptr;
  return screen.value()->findChild<Canvas3D*>();
}

void fitPicture(Canvas3D* canvas) {
  if (!canvas) return;
  if (auto navigator = canvas->navigator()) navigator->setWindow(SceneWindow{});
}

void pictureOneToOne(Canvas3D* canvas) {
  int view = 0, width = 0, height = 0;
  auto navigator = canvas ? canvas->navigator(&view) : nullptr;
  // Both a navigator and a known picture size are needed, because the picture width sets the 1:1
  // scale.
  if (!navigator || !canvas->pictureSize(view, width, height)) return;
  navigator->setWindow(oneToOneWindow(canvas->viewRect(view), navigator->window(), width));
}

double pictureZoom(Canvas3D* canvas) {
  int view = 0, width = 0, height = 0;
  auto navigator = canvas ? canvas->navigator(&view) : nullptr;
  if (!navigator || !canvas->pictureSize(view, width, height)) return 0;
  return zoomPercent(canvas->viewRect(view), navigator->window(), width);
}

void toggleFullScreen(QMainWindow* window) {
  if (!window) return;
  // Toggling the one flag keeps a maximised window maximised on return.
  window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}
