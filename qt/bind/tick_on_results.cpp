#include "qt/bind/tick_on_results.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "core/async/main_tick.h"
#include "core/async/main_wake.h"

TickOnResults::TickOnResults() {
  setMainWakeListener([] {
    // Posted to the application, which outlives any tick: the tick may
    // well end the run that made this object.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
          takeMainWake();
          runMainTick();
        },
        Qt::QueuedConnection);
  });
}

TickOnResults::~TickOnResults() { setMainWakeListener(nullptr); }
