#include "qt/record/record_close_guard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>

#include "core/record/record_log.h"
#include "qt/bind/uifunc.h"
#include "qt/record/record_control.h"

namespace {

const char kQuitLabelName[] = "record_quit_label";

bool operatorStopsTheTake(QWidget* window) {
  QMessageBox box(QMessageBox::Question, "Recording", "A take is recording. Stop it and quit?",
                  QMessageBox::Ok | QMessageBox::Cancel, window);
  box.button(QMessageBox::Ok)->setText("Stop and Quit");
  // Enter must not end a take by accident.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

// Closes the window once the stopped take is on disk, saying so meanwhile.
void closeWhenFinished(QWidget* window) {
  if (window->findChild<QLabel*>(kQuitLabelName)) return;  // already waiting
  auto* label = new QLabel("The program quits as soon as the take's last frames are on disk.");
  label->setObjectName(kQuitLabelName);
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    main->statusBar()->addWidget(label);
    main->statusBar()->show();
  } else {
    label->setParent(window);
  }
  LUMARO_INFO(lcRecord) << "quit: waiting for the take's last frames";
  QPointer<QWidget> target(window);
  Future_<bool> finishing = RecordControl::instance().finishing();
  uiFunc(label, finishing, [finishing, target, label] {
    if (finishing.value()) return;
    // Not from inside this notification: the close destroys the label.
    QMetaObject::invokeMethod(label, [target, label] {
      label->setObjectName(QString());
      label->deleteLater();
      if (target) target->close();
    }, Qt::QueuedConnection);
  });
}

}  // namespace

bool recordCloseGuard(QWidget* window, bool ask) {
  RecordControl& control = RecordControl::instance();
  if (control.recording().value()) {
    if (ask && !operatorStopsTheTake(window)) return false;
    // The box ran a modal loop: the take may have stopped meanwhile.
    control.stop();
  }
  if (!control.finishing().value()) return true;
  closeWhenFinished(window);
  return false;
}
