#include "qt/export/uibind_record_export_button.h"

#include <QAbstractButton>
#include <algorithm>
#include <vector>

#include "qt/export/record_export_action.h"

namespace {
// Living bindings, oldest first.
std::vector<UIBindRecordExportButton*>& bindings() {
  static std::vector<UIBindRecordExportButton*> all;
  return all;
}
}  // namespace

UIBindRecordExportButton::UIBindRecordExportButton(QAbstractButton* button, Future_<TrackList> tracks)
    : QObject(button), button_(button), tracks_(std::move(tracks)) {
  connect(button, &QAbstractButton::clicked, this, &UIBindRecordExportButton::clicked);
  bindings().push_back(this);
}

UIBindRecordExportButton::~UIBindRecordExportButton() {
  auto& all = bindings();
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

UIBindRecordExportButton* UIBindRecordExportButton::newest() {
  return bindings().empty() ? nullptr : bindings().back();
}

void UIBindRecordExportButton::exportTracks(QWidget* parent) {
  if (!tracks_.isReady()) return;
  // A copy: the list may change while the dialog is open.
  const TrackList tracks = tracks_.value();
  exportTakeTracks(parent, tracks);
}

void UIBindRecordExportButton::clicked() { exportTracks(button_->window()); }
