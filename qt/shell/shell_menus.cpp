// The menu entries of the shell itself: File, Exit and Help, About.

#include <QMainWindow>

#include "qt/bind/uibind_action.h"
#include "qt/screen/screen_init_call.h"
#include "qt/shell/help_about_dialog.h"
#include "qt/shell/main_window.h"

namespace {

void addFileMenu(QMainWindow* window) {
  bindAction(window, 1, "&File", "E&xit", "", {}, [] {
    // Closing the last window ends the event loop.
    if (MainWindow* w = mainWindow()) w->close();
  });
}

void addHelpMenu(QMainWindow* window) {
  bindAction(window, 10002, "&Help", "About", "", {}, [] {
    HelpAboutDialog dialog(mainWindow());
    dialog.exec();
  });
}

ScreenInitCall mainWindowInit("MainWindow", addFileMenu);
ScreenInitCall helpMenuInit("HelpMenu", addHelpMenu);

}  // namespace
