#include "qt/bind/tick_on_results.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/async/main_tick.h"
#include "core/async/main_wake.h"

namespace {

// Main thread only.
int g_drains = 0;
int g_ticks = 0;

void onWake() {
  takeMainWake();
  if (g_ticks > 0) runMainTick();
  else drainMainShare();
}

void listen() {
  if (g_drains + g_ticks == 0) {
    setMainWakeListener(nullptr);
    return;
  }
  setMainWakeListener([] {
    // Posted to the application, which outlives any tick: the tick may
    // well end the run that made the object that listens.
    QMetaObject::invokeMethod(QCoreApplication::instance(), onWake, Qt::QueuedConnection);
  });
}

}  // namespace

MainPostDrain::MainPostDrain() {
  if (g_drains++ + g_ticks == 0) listen();
}

MainPostDrain::~MainPostDrain() {
  if (--g_drains + g_ticks == 0) listen();
}

TickOnResults::TickOnResults() {
  if (g_drains + g_ticks++ == 0) listen();
}

TickOnResults::~TickOnResults() {
  if (g_drains + --g_ticks == 0) listen();
}
