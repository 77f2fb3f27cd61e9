/*
 * Opens the export dialog modally, and only for a non-empty track list.
 */
#include "qt/export/record_export_action.h"

#include "qt/export/record_export_dialog.h"

void exportTakeTracks(QWidget* parent, const TrackList& tracks) {
  if (tracks.empty()) return;
  RecordExportDialog dialog(parent, tracks);
  dialog.exec();
}
