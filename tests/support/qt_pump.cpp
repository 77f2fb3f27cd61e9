/*
 * Polls Qt events and the core tick until a condition holds or time runs out, and waits for
 * windows to be exposed.
 */
#include "tests/support/qt_pump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QWidget>

#include "core/async/main_tick.h"

bool pumpUntil(const std::function<bool()>& cond, int timeoutMs, int stepMs) {
  QElapsedTimer t;
  t.start();
  while (true) {
    // stepMs caps how long this call spends processing events.
    QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
    runMainTick();
    if (cond()) return true;
    if (t.elapsed() > timeoutMs) return false;
    QThread::msleep(static_cast<unsigned long>(stepMs));
  }
}

void pumpFor(int ms, int stepMs) {
  pumpUntil([] { return false; }, ms, stepMs);
}

bool showExposed(QWidget& w) {
  w.show();
  return waitExposed(w);
}

bool waitExposed(QWidget& w) { return QTest::qWaitForWindowExposed(&w, kPatienceMs); }
