#include <gtest/gtest.h>

#include <QApplication>

#include "core/async/log.h"
#include "core/async/scheduler.h"
#include "tests/support/temp_home.h"

// Widget and GL tests: a real QApplication on the X display (Xvfb in CI).
int main(int argc, char** argv) {
  installLogHandler();
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Ardix Robotics Inc");
  QApplication::setApplicationName("Ardix Host Tools");
  recordMainThread();
  installTempHomeListener();
  return RUN_ALL_TESTS();
}
