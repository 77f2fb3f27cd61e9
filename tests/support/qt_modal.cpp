#include "tests/support/qt_modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QWindow>

std::shared_ptr<bool> onNextModal(std::function<bool(QWidget*)> act, int timeoutMs) {
  auto done = std::make_shared<bool>(false);
  auto* timer = new QTimer(qApp);
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, timeoutMs, done, act = std::move(act)]() {
    QWidget* modal = QApplication::activeModalWidget();
    // Answered once it is on the screen, as an operator would: a dialog
    // closed before the window system has mapped it leaves focus requests
    // and focus events for a window that is gone (BadMatch on
    // SetInputFocus), which a busy machine delivers late.
    const bool shown = modal && modal->isVisible() && modal->windowHandle() && modal->windowHandle()->isExposed();
    if (shown && !*done) {
      // Stopped first: the action may run a modal loop of its own.
      timer->stop();
      if (act(modal)) {
        *done = true;
        timer->deleteLater();
      } else {
        timer->start(10);
      }
    } else if (clock->elapsed() > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
  return done;
}

std::shared_ptr<BoxSeen> answerNextBox(int button, int timeoutMs) {
  auto seen = std::make_shared<BoxSeen>();
  onNext<QMessageBox>([seen, button](QMessageBox* box) {
    seen->seen = true;
    seen->title = box->windowTitle();
    seen->text = box->text();
    QAbstractButton* b = button ? box->button(QMessageBox::StandardButton(button)) : nullptr;
    if (!b) b = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton()) : box->escapeButton();
    if (b)
      b->click();
    else
      box->close();
  }, timeoutMs);
  return seen;
}
