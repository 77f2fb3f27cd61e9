#pragma once
// FirmwareUpgradeProgressDialog ("Upgrading Firmware ..."): follows an
// upgrade through to its end. The message label and the progress bar show
// the upgrade's message and progress targets; "Close" is enabled once the
// status leaves 0 (the camera reported an end) and accepts. The title bar
// has no close button and Escape does nothing while "Close" is disabled.
//
// So that the dialog can never trap the operator, "Close" is enabled too
// when the camera disappears from the device list before the upgrade ends,
// or when nothing has changed for FirmwareUpgradeWatch::kStallMicros; a note
// says which. The warning not to switch off goes once the camera reported
// the end or disappeared. After a successful upgrade, a line follows the
// camera's restart and names the version it comes back with (given the
// device that was programmed, followRestart). Main thread.

#include <QDialog>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/device/firmware_upgrade_watch.h"
#include "core/device/restarted_firmware.h"

class QCloseEvent;
class Ui_FirmwareUpgradeProgressDialog;

class FirmwareUpgradeProgressDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kCheckPeriodMs = 250;

  FirmwareUpgradeProgressDialog(QWidget* parent, Future_<std::string> message, Future_<int> progress,
                                Future_<int> status, const std::string& devicePath,
                                std::uint64_t stallMicros = FirmwareUpgradeWatch::kStallMicros);
  ~FirmwareUpgradeProgressDialog() override;

  // Follow the restart of `programmed` (the device the image was sent to)
  // once the upgrade succeeded.
  void followRestart(DeviceRef programmed);

  bool closeAllowed() const { return closeAllowed_; }
  // The note that says why "Close" is enabled before the camera reported an
  // end (empty otherwise).
  QString note() const;

 public slots:
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void update();
  void updateRestart();

  std::unique_ptr<Ui_FirmwareUpgradeProgressDialog> ui_;
  Future_<int> status_;
  FirmwareUpgradeWatch watch_;
  bool vanished_ = false;
  bool stalled_ = false;
  bool closeAllowed_ = false;
  int checkTimer_ = 0;
  std::string devicePath_;
  DeviceRef programmed_;
  std::unique_ptr<RestartedFirmware> restart_;
};
