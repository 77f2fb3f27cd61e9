/*
 * Builds the main window from its form, restores its saved geometry and dock state from QSettings,
 * and runs the core's main tick from a coarse 30 ms timer. Closing asks the close guards first.
 * Only when they agree are geometry and state written back, under the same keys and state version
 * that the constructor reads. A file-level pointer lets free functions reach the window while it
 * lives.
 */
#include "qt/shell/main_window.h"

#include <QCloseEvent>
#include <QSettings>
#include <QTimerEvent>

#include "core/async/main_tick.h"
#include "qt/screen/close_guard.h"
#include "qt/screen/screen_container.h"
#include "ui_main_window.h"

namespace {
MainWindow* g_mainWindow = nullptr;

const char* const kGeometryKey = "main_window_geometry";
const char* const kStateKey = "main_window_state";
const int kStateVersion = 0;
const int kTickMs = 30;
}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(std::make_unique<Ui_MainWindow>()) {
  ui_->setupUi(this);
  g_mainWindow = this;

  // Missing or unreadable values leave the form's defaults.
  QSettings settings;
  restoreGeometry(settings.value(kGeometryKey).toByteArray());
  restoreState(settings.value(kStateKey).toByteArray(), kStateVersion);

  tickTimer_ = startTimer(kTickMs, Qt::CoarseTimer);
}

MainWindow::~MainWindow() {
  killTimer(tickTimer_);
  // The pointer is cleared only if it still points here, so a window that replaced it stays
  // reachable.
  if (g_mainWindow == this) g_mainWindow = nullptr;
}

ScreenContainer* MainWindow::screenContainer() const { return ui_->screen_container; }

void MainWindow::timerEvent(QTimerEvent* event) {
  // Timers other than the tick belong to the base class.
  if (event->timerId() != tickTimer_) {
    QMainWindow::timerEvent(event);
    return;
  }
  runMainTick();
}

void MainWindow::closeWithoutAsking() {
  askBeforeClosing_ = false;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // An ignored event keeps the window open, and nothing is saved.
  if (!closeGuardsAllow(this, askBeforeClosing_)) {
    event->ignore();
    return;
  }
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kStateKey, saveState(kStateVersion));
  QMainWindow::closeEvent(event);
}

MainWindow* mainWindow() { return g_mainWindow; }
