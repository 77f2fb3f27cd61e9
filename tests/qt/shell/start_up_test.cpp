/*
 * Checks the start-up helpers: setApplicationIdentity sets the organization and application names,
 * a non-empty domain and a window icon; the recordings and exports folders sit under the test's
 * Documents folder; and supportedScreensLine lists every name ScreenFactory supports.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QStandardPaths>
#include <sstream>

#include "qt/screen/screen_factory.h"
#include "qt/shell/app_directories.h"
#include "qt/shell/run_application.h"
#include "tests/support/temp_home.h"

TEST(StartUp, SetsTheIdentityAndTheWorkingFolders) {
  setApplicationIdentity();
  EXPECT_EQ(QApplication::organizationName(), "Ardix Robotics Inc");
  EXPECT_EQ(QApplication::applicationName(), "Ardix Host Tools");
  EXPECT_FALSE(QApplication::organizationDomain().isEmpty());
  EXPECT_FALSE(QApplication::windowIcon().isNull());

  const std::string documents =
      QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  // TempHome points HOME at a fresh directory and creates its Documents folder, so Qt's documents
  // location resolves there.
  EXPECT_EQ(documents, testHome() + "/Documents");
  EXPECT_EQ(recordingsDirectory(), documents + "/Ardix/Recordings");
  EXPECT_EQ(exportsDirectory(), documents + "/Ardix/Exports");
  // Created by whoever writes into them, not at start-up.
  EXPECT_FALSE(QDir(QString::fromStdString(documents + "/Ardix")).exists());
}

TEST(StartUp, ListsTheSupportedScreens) {
  const std::string line = supportedScreensLine();
  std::string expected = "Supported screens: ";
  // Each name is followed by a space, the last one too.
  for (const std::string& name : ScreenFactory::supportedNames()) expected += name + " ";
  EXPECT_EQ(line, expected);
  EXPECT_NE(line.find(" panodisplay "), std::string::npos);
}
