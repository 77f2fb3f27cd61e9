#include "qt/shell/run_application.h"

#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>

#include "core/async/scheduler.h"
#include "qt/bind/uibind_action.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/screen/screen_init_call.h"
#include "qt/shell/app_directories.h"
#include "qt/settings/settings_identity.h"
#include "qt/shell/main_window.h"

void setApplicationIdentity() {
  QApplication::setWindowIcon(QIcon(QStringLiteral(":ardix-lumaro.ico")));
  setSettingsIdentity();
  setAppDirectories();
}

void writeSupportedScreens(std::ostream& out) {
  out << "Supported screens: ";
  for (const std::string& name : ScreenFactory::supportedNames()) out << name << " ";
  out << std::endl;
}

std::unique_ptr<MainWindow> startMainWindow() {
  auto window = std::make_unique<MainWindow>();
  ScreenInitCall::runAll(window.get());
  UIBindAction::installPendingActions();
  window->screenContainer()->start(window.get(), "panodisplay");
  return window;
}

void finishMainWindow(std::unique_ptr<MainWindow> window) {
  ScreenInitCall::runFinalisers(window.get());
  window.reset();
}

int runApplication(int argc, char** argv) {
  // The command line arrives split; "-console" goes to Qt with the rest, which
  // ignores it.
  QApplication app(argc, argv);
  recordMainThread();
  setApplicationIdentity();
  writeSupportedScreens(std::cerr);

  std::unique_ptr<MainWindow> window = startMainWindow();
  window->show();
  const int rc = app.exec();
  finishMainWindow(std::move(window));
  return rc;
}
