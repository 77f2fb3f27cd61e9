#pragma once
// Drives the Qt event loop and the core scheduler the way the main window
// does, until a condition holds or a time limit passes (no blind sleeps).

#include <functional>

#include "tests/support/pump.h"

class QWidget;

// Runs Qt events and coreTick every ~`stepMs` until `cond` is true; returns
// whether it became true within `timeoutMs`.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = kPatienceMs, int stepMs = 5);
// Runs Qt events and coreTick for `ms` milliseconds: only for showing that
// something does NOT happen.
void pumpFor(int ms, int stepMs = 5);
// Shows `w` (a top-level widget) and waits until the window system has
// exposed it, so that it can paint and be painted into.
bool showExposed(QWidget& w);
// Waits until an already shown top-level widget is exposed.
bool waitExposed(QWidget& w);
