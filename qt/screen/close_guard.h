#pragma once
// Work that must end before the main window closes (a take being recorded).
// The window asks every guard at each request to close; a guard may ask the
// operator first (when `ask`), and may hold the window open while its work
// ends, closing the window itself afterwards. Main thread only.

#include <functional>
#include <string>

class QWidget;

// True: the window may close now.
using CloseGuard = std::function<bool(QWidget* window, bool ask)>;

// Registers (or, with an empty guard, removes) the guard called `name`.
void setCloseGuard(const std::string& name, CloseGuard guard);

// Asks the guards in name order; false as soon as one holds the window open.
bool closeGuardsAllow(QWidget* window, bool ask);
