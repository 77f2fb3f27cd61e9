/*
 * Installs the recording menu on the main window through the "RecordUI" initialiser and undoes
 * part of it at exit. On setup it binds three menu actions to the shared RecordControl, adds the
 * status bar indicator and registers a close guard. At exit it first drops that guard, then stops
 * any take.
 */
#include "qt/record/record_menu.h"

#include <QMainWindow>

#include "qt/bind/uibind_action.h"
#include "qt/record/record_close_guard.h"
#include "qt/record/record_control.h"
#include "qt/record/recording_indicator.h"
#include "qt/record/recording_list_dialog.h"
#include "qt/screen/close_guard.h"
#include "qt/screen/screen_init_call.h"

namespace {

void addRecordingMenu(QMainWindow* window) {
  RecordControl& control = RecordControl::instance();
  bindAction(window, kRecordStartOrder, kRecordingMenu, "&Start ...", "Ctrl+R", control.canStart(),
             [window] { RecordControl::instance().start(window); });
  bindAction(window, kRecordStopOrder, kRecordingMenu, "S&top", "Ctrl+S", control.recording(),
             [] { RecordControl::instance().stop(); });
  bindAction(window, kManageRecordingsOrder, kRecordingMenu, "&Manage Recordings ...", "Ctrl+M", {},
             [window] { RecordingListDialog::showFor(window); });
  // The indicator is a child QObject of the window, so the window owns it and no pointer to it is
  // kept here.
  new RecordingIndicator(window);
  setCloseGuard("RecordUI", recordCloseGuard);
}

// A take still running at exit ends like one stopped by the operator.
void stopRecording(QMainWindow*) {
  setCloseGuard("RecordUI", {});
  RecordControl::instance().stop();
}

ScreenInitCall recordUiInit("RecordUI", addRecordingMenu, stopRecording, {"RecordingListDialog"});

}  // namespace
