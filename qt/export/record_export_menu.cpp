// "&Export track ..." (Ctrl+E) in the Recording menu, installed by the
// module initialiser "RecordExportUI": exports the tracks of the take the
// playback screen shows, as its export button does; nothing without one.

#include <QMainWindow>

#include "qt/bind/uibind_action.h"
#include "qt/export/uibind_record_export_button.h"
#include "qt/record/record_menu.h"
#include "qt/screen/screen_init_call.h"

namespace {

void addExportEntry(QMainWindow* window) {
  bindAction(window, kRecordingMenuExtensionOrder, kRecordingMenu, "&Export track ...", "Ctrl+E", {}, [window] {
    if (UIBindRecordExportButton* button = UIBindRecordExportButton::newest()) button->exportTracks(window);
  });
}

ScreenInitCall recordExportUiInit("RecordExportUI", addExportEntry, nullptr, {"RecordUI"});

}  // namespace
