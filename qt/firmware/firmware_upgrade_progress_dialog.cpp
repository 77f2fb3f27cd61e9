/*
 * Shows the upgrade's three targets and decides when the operator may leave. watch_ gets the same
 * targets and device path and is polled by a 250 ms timer, which sets the vanished and stalled
 * flags; update() turns status and those flags into the note, closeAllowed_, the warning and the
 * start of the restart follow, and runs on each status change, each tick and followRestart(). A
 * RestartedFirmware is polled on each tick until it reports Ready or GaveUp, then dropped. The
 * Close button, reject() and closeEvent() all obey closeAllowed_, so every way out follows one
 * rule.
 */
#include "qt/firmware/firmware_upgrade_progress_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QTimerEvent>

#include "qt/bind/uibind_signal.h"
#include "qt/bind/uifunc.h"
#include "ui_firmware_upgrade_progress_dialog.h"

FirmwareUpgradeProgressDialog::FirmwareUpgradeProgressDialog(QWidget* parent, Future_<std::string> message,
                                                             Future_<int> progress, Future_<int> status,
                                                             const std::string& devicePath, std::uint64_t stallMicros)
    : QDialog(parent),
      ui_(std::make_unique<Ui_FirmwareUpgradeProgressDialog>()),
      status_(status),
      watch_(message, progress, status, devicePath, stallMicros),
      devicePath_(devicePath) {
  ui_->setupUi(this);
  // A title without a close button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  uiFunc(this, message, [this, message]() {
    if (message.isReady()) ui_->message_label->setText(QString::fromStdString(message.value()));
  });
  uiFunc(this, progress, [this, progress]() {
    if (progress.isReady()) ui_->progress_bar->setValue(progress.value());
  });
  // Status drives the close rule and the restart follow, so it re-runs the whole update.
  uiFunc(this, status, [this]() { update(); });
  bindSignal(ui_->close_button, "clicked()", [this] {
    // The button is also disabled while this is false; the check covers a click that arrives
    // anyway.
    if (closeAllowed_) accept();
  });
  // The ways out that no future announces are looked at between ticks.
  checkTimer_ = startTimer(kCheckPeriodMs);
}

FirmwareUpgradeProgressDialog::~FirmwareUpgradeProgressDialog() = default;

void FirmwareUpgradeProgressDialog::followRestart(DeviceRef programmed) {
  programmed_ = std::move(programmed);
  // Runs at once in case the status is already 3, so the restart follow need not wait for another
  // status change.
  update();
}

QString FirmwareUpgradeProgressDialog::note() const { return ui_->note_label->text(); }

void FirmwareUpgradeProgressDialog::timerEvent(QTimerEvent* event) {
  if (event->timerId() == checkTimer_) {
    // Between ticks, as the watch wants.
    vanished_ = watch_.vanished();
    stalled_ = watch_.stalled();
    update();
    updateRestart();
  }
  // Timers other than the check timer go to the base class.
  QDialog::timerEvent(event);
}

void FirmwareUpgradeProgressDialog::update() {
  // An unready status counts as 0, so Close stays disabled until the camera reports.
  const int status = status_.isReady() ? status_.value() : 0;
  QString note;
  // The vanished note is dropped at status 3; the stall note shows only while status is 0.
  if (vanished_ && status != 3)
    note = "The camera disconnected before the upgrade finished; its firmware may be incomplete.";
  else if (stalled_ && status == 0)
    note = QString("No progress for %1 s: the camera does not respond.").arg(watch_.stallMicros() / 1000000);
  ui_->note_label->setText(note);
  // Example: status 0 with neither flag keeps Close disabled; the same status with vanished_ set
  // enables it.
  closeAllowed_ = status != 0 || vanished_ || stalled_;
  ui_->close_button->setEnabled(closeAllowed_);
  // Nothing runs any more that switching off could harm.
  ui_->warning_label->setVisible(status == 0 && !vanished_);
  // Starts once: programmed_ is emptied here, so after the follow ends and restart_ is reset no
  // second one begins.
  if (status == 3 && programmed_ && !restart_) {
    restart_ = std::make_unique<RestartedFirmware>(devicePath_, std::move(programmed_));
    programmed_.clear();
    ui_->restart_label->setText("Waiting for the camera to restart ...");
  }
}

void FirmwareUpgradeProgressDialog::updateRestart() {
  if (!restart_) return;
  switch (restart_->poll()) {
    case RestartedFirmware::State::Waiting:
      // Still waiting: the follow stays and is polled on the next tick.
      return;
    case RestartedFirmware::State::Ready:
      ui_->restart_label->setText(
          QString("The camera restarted with firmware %1.")
              .arg(QString::fromStdString(DeviceInterfaces::firmwareVersionText(restart_->version()))));
      break;
    case RestartedFirmware::State::GaveUp:
      ui_->restart_label->setText(QString("The camera did not come back within %1 s of its restart.")
                                      .arg(RestartedFirmware::kPatienceMicros / 1000000));
      break;
  }
  // Reached only on Ready or GaveUp; the follow ends with its line left in place.
  restart_.reset();
}

void FirmwareUpgradeProgressDialog::reject() {
  // Escape reaches reject(), so it does nothing while closing is not allowed.
  if (closeAllowed_) QDialog::reject();
}

void FirmwareUpgradeProgressDialog::closeEvent(QCloseEvent* event) {
  // Close requests from the window system are refused the same way while Close is disabled.
  if (closeAllowed_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}
