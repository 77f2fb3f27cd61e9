#pragma once
// UIBindRecordExportButton: a button that exports the tracks of the take a
// screen shows (the playback screen's export button, with its playback's
// track list). A click while the list is empty does nothing. The
// "&Export track ..." entry of the Recording menu does what the newest such
// button does. Main thread only.

#include <QObject>

#include "core/async/future.h"
#include "core/record/track_list_future.h"

class QAbstractButton;
class QWidget;

class UIBindRecordExportButton : public QObject {
  Q_OBJECT

 public:
  // A child of `button`.
  UIBindRecordExportButton(QAbstractButton* button, Future_<TrackList> tracks);
  ~UIBindRecordExportButton() override;

  // Exports the tracks as a click does, with the dialogs over `parent`.
  void exportTracks(QWidget* parent);

  // The newest binding that lives, else null.
  static UIBindRecordExportButton* newest();

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  Future_<TrackList> tracks_;
};
