#include "qt/shell/run_application.h"

#include <QApplication>
#include <QIcon>
#include <iostream>
#include <string>

#include "core/async/milestones.h"
#include "core/async/scheduler.h"
#include "qt/bind/uibind_action.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/screen/screen_init_call.h"
#include "qt/shell/app_directories.h"
#include "qt/shell/main_window.h"

void setApplicationIdentity() {
  QApplication::setWindowIcon(QIcon(QStringLiteral(":ardix-lumaro.ico")));
  QApplication::setOrganizationName(QStringLiteral("Ardix Robotics Inc"));
  QApplication::setOrganizationDomain(QStringLiteral("ardix-robotics.com"));
  QApplication::setApplicationName(QStringLiteral("Ardix Host Tools"));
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
  writeMilestoneLines(true);
  QApplication app(argc, argv);
  recordMainThread();
  markMilestone("application created");
  setApplicationIdentity();
  writeSupportedScreens(std::cerr);

  std::unique_ptr<MainWindow> window = startMainWindow();
  window->show();
  markMilestone("window shown");
  const int rc = app.exec();
  finishMainWindow(std::move(window));
  return rc;
}
