/*
 * Builds a chain of futures: the enumerated device list and the combo box's selection give the
 * present camera, which is opened, and the opened device's firmware manager supplies the version
 * and model. The file path lives in a setting that the line edit and browse() both write, so a
 * choice from the chooser flows back through file_ into the line edit and the button check. Two UI
 * functions recompute the version label and the Upgrade button's state whenever their inputs
 * change. upgrade() reads the opened device at click time and feeds the three targets the caller
 * passes on to the progress dialog.
 */
#include "qt/firmware/firmware_upgrade_dialog.h"

#include <QFileDialog>
#include <QMessageBox>
#include <cctype>

#include "core/device/enumerate_devices.h"
#include "core/device/fetch_proxy.h"
#include "core/device/firmware_file.h"
#include "core/device/open_device.h"
#include "core/device/present_device.h"
#include "core/settings/settings_future.h"
#include "qt/bind/uibind_device_list.h"
#include "qt/bind/uibind_line_edit.h"
#include "qt/bind/uibind_signal.h"
#include "qt/bind/uifunc.h"
#include "ui_firmware_upgrade_dialog.h"

using DeviceInterfaces::FirmwareManagerImpl;
using DeviceInterfaces::FirmwareVersion;

namespace {
// The one key behind file_; writing it from browse() updates the line edit and re-runs the Upgrade
// check.
constexpr char kFileSetting[] = "firmware_file";
}

FirmwareUpgradeDialog::FirmwareUpgradeDialog(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui_FirmwareUpgradeDialog>()),
      message_(makeValueFuture(std::string("Upgrading ..."))),
      progress_(makeValueFuture(0)),
      status_(makeValueFuture(0)) {
  ui_->setupUi(this);
  // Drops the title bar's context-help button, which this dialog has no use for.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  devices_ = makeEnumerateDevicesFuture();
  selected_ = makeValueFuture(std::string());
  new UIBindDeviceList(ui_->device_combobox, devices_, selected_);
  // Per device(), the chosen path only while it is in the enumerated list, so unplugging the
  // chosen camera empties it.
  present_ = presentDeviceFuture(selected_, devices_);
  // Fed by the present camera, so a camera that went away and came back
  // (as it does after an upgrade) is opened anew.
  open_ = makeOpenDeviceFuture(present_);
  // Both reads go through the firmware manager of whatever open_ currently holds, so they follow a
  // reopened camera.
  version_ = fetchProxy<FirmwareManagerImpl>(open_, [](FirmwareManagerImpl& f) { return f.version(); });
  model_ = fetchProxy<FirmwareManagerImpl>(open_, [](FirmwareManagerImpl& f) { return f.model(); });

  // Copies for capture: each lambda holds its own handles and reads them on every rerun.
  Future_<std::string> present = present_;
  Future_<FirmwareVersion> version = version_;
  uiFunc(this, {present, version}, [this, present, version]() {
    // "-" stands for an unready or empty camera path or an unfetched version.
    const bool shown = present.isReady() && !present.value().empty() && version.isReady();
    ui_->firmware_version_label->setText(
        shown ? QString::fromStdString(DeviceInterfaces::firmwareVersionText(version.value())) : QString("-"));
  });

  file_ = settingsFuture<std::string>(kFileSetting, "");
  new UIBindLineEdit(ui_->firmware_line_edit, file_);
  Future_<std::string> file = file_;
  uiFunc(this, {present, file}, [this, present, file]() {
    // The file first: it is what the operator can mend here.
    std::string reason = file.isReady() ? firmwareFileProblem(file.value()) : std::string("no file chosen");
    // The camera is checked only when the file passes, so at most one reason shows at a time.
    if (reason.empty() && !(present.isReady() && !present.value().empty())) reason = "no camera";
    ui_->upgrade_button->setEnabled(reason.empty());
    // Example: reason "no camera" becomes "No camera", and the label reads "No camera.".
    if (!reason.empty()) reason[0] = char(std::toupper(static_cast<unsigned char>(reason[0])));
    ui_->upgrade_reason_label->setText(reason.empty() ? QString() : QString::fromStdString(reason + "."));
  });

  bindSignal(ui_->browse_button, "clicked()", [this] { browse(); });
  bindSignal(ui_->upgrade_button, "clicked()", [this] { upgrade(); });
  bindSignal(ui_->cancel_button, "clicked()", [this] { reject(); });
}

FirmwareUpgradeDialog::~FirmwareUpgradeDialog() = default;

void FirmwareUpgradeDialog::browse() {
  // Starts in the folder of the path currently in the setting.
  QFileDialog chooser(this, "Choose firmware file", QString::fromStdString(file_.value()),
                      "Firmware files (*.kfx)");
  chooser.setObjectName("firmware_file_dialog");
  chooser.setFileMode(QFileDialog::ExistingFile);
  chooser.setAcceptMode(QFileDialog::AcceptOpen);
  // Cancelling or selecting nothing leaves the setting, and so the line edit, unchanged.
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
  writeSetting<std::string>(kFileSetting, chooser.selectedFiles().first().toUtf8().toStdString());
}

void FirmwareUpgradeDialog::upgrade() {
  // An empty DeviceRef while the camera is not open; a device without a firmware manager is
  // refused by the check below.
  DeviceRef device = open_.isReady() ? open_.value() : DeviceRef();
  auto firmware = getInterface<FirmwareManagerImpl>(device.get());
  if (!firmware) {
    QMessageBox::critical(this, "Firmware upgrade failure", "The camera is not available", QMessageBox::Ok);
    reject();
    return;
  }
  // Read and checked again: the file may have changed since it was chosen.
  std::vector<std::uint8_t> image;
  std::string reason;
  const FirmwareFileFault fault = readFirmwareImage(file_.value(), image, reason);
  if (fault != FirmwareFileFault::None) {
    QMessageBox::critical(this, "Firmware upgrade failure",
                          QString::fromStdString(firmwareFileFaultText(fault, reason)), QMessageBox::Ok);
    reject();
    return;
  }
  // Stored before the upgrade starts, so programmedDevice() names it for the progress dialog's
  // followRestart.
  programmed_ = device;
  firmware->upgrade(image, message_, progress_, status_);
  // Accepted only once the image was handed over; the caller opens the progress dialog only on
  // Accepted.
  accept();
}
