#include "qt/shell/run_application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QThread>
#include <string>

#include "core/async/log.h"
#include "core/async/main_tick.h"
#include "core/async/milestones.h"
#include "core/async/scheduler.h"
#include "core/record/record_log.h"
#include "core/record/track_file.h"
#include "core/settings/settings_identity.h"
#include "qt/bind/uibind_action.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/screen/screen_init_call.h"
#include "qt/screen/screen_log.h"
#include "qt/shell/app_directories.h"
#include "qt/shell/main_window.h"
#include "qt/shell/quit_signals.h"

namespace {
// Pixels still on their way to disk when the program is asked to quit.
constexpr int kFinishWritesTimeoutMs = 120000;
}  // namespace

void setApplicationIdentity() {
  QApplication::setWindowIcon(QIcon(QStringLiteral(":ardix-lumaro.ico")));
  setSettingsIdentity();
  setAppDirectories();
}

std::string supportedScreensLine() {
  std::string line = "Supported screens: ";
  for (const std::string& name : ScreenFactory::supportedNames()) line += name + " ";
  return line;
}

std::unique_ptr<MainWindow> startMainWindow() {
  auto window = std::make_unique<MainWindow>();
  ScreenInitCall::runAll(window.get());
  UIBindAction::installPendingActions();
  window->screenContainer()->start(window.get(), "panodisplay");
  return window;
}

void finishMainWindow(std::unique_ptr<MainWindow> window) {
  // The finalisers end a running take; the window takes the screens (and
  // their recorder and players) with it.
  ScreenInitCall::runFinalisers(window.get());
  window.reset();
  if (!finishTrackFiles(kFinishWritesTimeoutMs))
    LUMARO_WARNING(lcRecord) << "exit: track files still open after " << kFinishWritesTimeoutMs / 1000 << " s";
}

bool finishTrackFiles(int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (openTrackFileCount() > 0) {
    if (clock.elapsed() > timeoutMs) return false;
    runMainTick();
    QThread::msleep(5);
  }
  return true;
}

int runApplication(int argc, char** argv) {
  // The command line arrives split; "-console" goes to Qt with the rest, which
  // ignores it.
  installLogHandler();
  writeMilestoneLines(true);
  QApplication app(argc, argv);
  recordMainThread();
  // A signal to quit closes the window, as File, Exit does; one that comes
  // before the event loop runs is handled as soon as it does.
  // Nobody may be there to answer a question: the window closes unasked,
  // once what holds it open (a take still writing) has ended.
  auto quitOnSignals = std::make_unique<QuitOnSignals>([] {
    MainWindow* w = mainWindow();
    if (w) w->closeWithoutAsking();
    if (!w || !w->isVisible()) QApplication::quit();
  });
  markMilestone("application created");
  setApplicationIdentity();
  LUMARO_INFO(lcScreen) << supportedScreensLine();

  std::unique_ptr<MainWindow> window = startMainWindow();
  window->show();
  markMilestone("window shown");
  const int rc = app.exec();
  quitOnSignals.reset();
  finishMainWindow(std::move(window));
  return rc;
}
