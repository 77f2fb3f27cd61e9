#pragma once
// Holds the main window open while a take records or finishes: closing the
// window while a take records asks "A take is recording. Stop it and
// quit?" (unless nobody is there to answer: a quit by signal); after "Stop
// and Quit" the take stops, the status bar says the program quits once the
// take is on disk, and the window closes itself when the take's last frame
// is stored. Main thread only.

class QWidget;

// The close guard (close_guard.h) of a take: true when the window may
// close now.
bool recordCloseGuard(QWidget* window, bool ask);
