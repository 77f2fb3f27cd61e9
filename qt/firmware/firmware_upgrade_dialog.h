#pragma once
// FirmwareUpgradeDialog ("Upgrade Firmware"): the operator chooses a camera
// and a firmware file and starts the upgrade. It shows the chosen camera's
// firmware version, keeps the file's path in the setting "firmware_file"
// (shown and edited in the line edit, chosen with "&Browse") and enables
// "Upgrade" only for a present camera and a file that passes the firmware
// file check (core/device/firmware_file.h); otherwise a line next to the
// button says why. "Upgrade" reads and checks the file again, hands it to
// the camera's firmware manager and accepts; a file that cannot be read or
// fails the check gives the "Firmware upgrade failure" box with the reason
// and rejects, and nothing reaches the camera.
// The dialog owns the upgrade's three targets, which the progress dialog
// follows afterwards. Main thread.

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/async/value_future.h"
#include "core/device/device_ref.h"
#include "core/device/firmware_manager.h"

class Ui_FirmwareUpgradeDialog;

class FirmwareUpgradeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FirmwareUpgradeDialog(QWidget* parent = nullptr);
  ~FirmwareUpgradeDialog() override;

  // The chosen camera while it is present, else empty.
  const Future_<std::string>& device() const { return present_; }
  const Future_<DeviceInterfaces::FirmwareVersion>& version() const { return version_; }
  const Future_<std::string>& model() const { return model_; }
  const Future_<std::string>& firmwareFile() const { return file_; }
  // The device the image was handed to, once "Upgrade" succeeded.
  const DeviceRef& programmedDevice() const { return programmed_; }

  // The upgrade's targets: message ("Upgrading ..."), progress (percent),
  // status (0 until the camera reports an end).
  const ValueFuture_<std::string>& message() const { return message_; }
  const ValueFuture_<int>& progress() const { return progress_; }
  const ValueFuture_<int>& status() const { return status_; }

  // Opens the file chooser ("&Browse").
  void browse();
  // What "Upgrade" does.
  void upgrade();

 private:
  std::unique_ptr<Ui_FirmwareUpgradeDialog> ui_;
  Future_<std::vector<std::string>> devices_;
  ValueFuture_<std::string> selected_;
  Future_<std::string> present_;
  Future_<DeviceRef> open_;
  Future_<DeviceInterfaces::FirmwareVersion> version_;
  Future_<std::string> model_;
  Future_<std::string> file_;
  ValueFuture_<std::string> message_;
  ValueFuture_<int> progress_;
  ValueFuture_<int> status_;
  DeviceRef programmed_;
};
