// The menu entries of the shell itself: File, Exit and Help, Mouse
// Navigation and About.

#include <QMainWindow>
#include <QMessageBox>

#include "qt/bind/uibind_action.h"
#include "qt/screen/screen_init_call.h"
#include "qt/shell/help_about_dialog.h"
#include "qt/shell/main_window.h"

namespace {

// How the pictures of every screen are moved around (Std2DNavigationImpl).
const char kNavigationHelp[] =
    "On the picture of every screen:\n\n"
    "Mouse wheel: zoom in and out about the pointer.\n"
    "Left drag, right and down: zoom to the box drawn.\n"
    "Left drag, right and up: zoom in by 2.\n"
    "Left drag, left and down: zoom out by 2.\n"
    "Left click (or left drag, left and up): the whole picture.\n"
    "Right drag: move the picture.\n"
    "Touch: double tap zooms in, one finger moves, two fingers pinch.";

void addFileMenu(QMainWindow* window) {
  bindAction(window, 1, "&File", "E&xit", "", {}, [] {
    // Closing the last window ends the event loop.
    if (MainWindow* w = mainWindow()) w->close();
  });
}

void addHelpMenu(QMainWindow* window) {
  bindAction(window, 10001, "&Help", "Mouse Navigation", "", {}, [] {
    QMessageBox box(QMessageBox::Information, "Mouse Navigation", kNavigationHelp, QMessageBox::Ok, mainWindow());
    box.exec();
  });
  bindAction(window, 10002, "&Help", "About", "", {}, [] {
    HelpAboutDialog dialog(mainWindow());
    dialog.exec();
  });
}

ScreenInitCall mainWindowInit("MainWindow", addFileMenu);
ScreenInitCall helpMenuInit("HelpMenu", addHelpMenu);

}  // namespace
