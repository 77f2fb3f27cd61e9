#pragma once
// UIBindRecordExportButton: a button that exports the tracks of a take (the
// playback screen's export button, with the playback's track list). A click
// while the list is empty does nothing. Main thread only.

#include <QObject>

#include "core/async/future.h"
#include "core/record/track_list_future.h"

class QAbstractButton;

class UIBindRecordExportButton : public QObject {
  Q_OBJECT

 public:
  // A child of `button`.
  UIBindRecordExportButton(QAbstractButton* button, Future_<TrackList> tracks);

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  Future_<TrackList> tracks_;
};
