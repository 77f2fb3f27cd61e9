#include "qt/export/uibind_record_export_button.h"

#include <QAbstractButton>

#include "qt/export/record_export_action.h"

UIBindRecordExportButton::UIBindRecordExportButton(QAbstractButton* button, Future_<TrackList> tracks)
    : QObject(button), button_(button), tracks_(std::move(tracks)) {
  connect(button, &QAbstractButton::clicked, this, &UIBindRecordExportButton::clicked);
}

void UIBindRecordExportButton::clicked() {
  if (!tracks_.isReady()) return;
  // A copy: the list may change while the dialog is open.
  const TrackList tracks = tracks_.value();
  exportTakeTracks(button_->window(), tracks);
}
