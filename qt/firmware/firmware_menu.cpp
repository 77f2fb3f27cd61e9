// The "&Camera" menu's "&Firmware Upgrade ...": the upgrade dialog, and when
// it is accepted the progress dialog following the upgrade it started.

#include <QMainWindow>

#include "qt/bind/uibind_action.h"
#include "qt/firmware/firmware_upgrade_dialog.h"
#include "qt/firmware/firmware_upgrade_progress_dialog.h"
#include "qt/screen/screen_init_call.h"

namespace {

void runFirmwareUpgrade(QMainWindow* window) {
  FirmwareUpgradeDialog dialog(window);
  if (dialog.exec() != QDialog::Accepted) return;
  FirmwareUpgradeProgressDialog progress(window, dialog.message(), dialog.progress(), dialog.status(),
                                         dialog.device().value());
  progress.followRestart(dialog.programmedDevice());
  progress.exec();
}

void addFirmwareMenu(QMainWindow* window) {
  bindAction(window, 110, "&Camera", "&Firmware Upgrade ...", "", {}, [window] { runFirmwareUpgrade(window); });
}

ScreenInitCall firmwareUpgradeInit("FirmwareUpgradeDialog", addFirmwareMenu);

}  // namespace
