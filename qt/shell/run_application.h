#pragma once
// Program start-up and exit. runApplication is the whole program; the steps
// it is made of are public so that tests can run them inside their own
// QApplication.

#include <memory>
#include <string>

class MainWindow;

// Window icon, organisation and application names (which place the
// settings), and the recordings and exports folders. Needs the QApplication.
void setApplicationIdentity();

// "Supported screens: " and every registered screen name followed by " "
// (the line the program logs at start).
std::string supportedScreensLine();

// Constructs the main window, runs the module initialisers with it, installs
// the menu entries they made and restores the screen stack (or opens the
// default screen "panodisplay"). The window is not shown yet.
std::unique_ptr<MainWindow> startMainWindow();

// Runs the module finalisers in reverse order (a running take stops),
// destroys the window, then lets every track file finish its pending writes
// and close.
void finishMainWindow(std::unique_ptr<MainWindow> window);

// Runs the application tick until no track file is open; false when some
// still are after `timeoutMs`.
bool finishTrackFiles(int timeoutMs);

// The program: builds the QApplication from the command line, starts, runs
// the event loop and returns its exit code. "-console" is accepted; the
// diagnostics go to standard error in any case.
int runApplication(int argc, char** argv);
