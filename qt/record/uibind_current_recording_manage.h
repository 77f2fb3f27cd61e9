#pragma once
// UIBindCurrentRecordingManage: a button that opens the recording list as a
// popup under itself (the live screen's recording list button, the playback
// screen's manage button). Each click replaces the popup shown before; a
// take opened from it closes it. Its rename and delete dialogs belong to the
// button's window, and the popup shows again after them. Main thread only.

#include <QObject>
#include <QPointer>

#include "qt/record/recording_list_widget.h"

class QAbstractButton;

class UIBindCurrentRecordingManage : public QObject {
  Q_OBJECT

 public:
  // A child of `button`.
  explicit UIBindCurrentRecordingManage(QAbstractButton* button);
  ~UIBindCurrentRecordingManage() override;

  // The popup of the last click while it lives, else null.
  RecordingListWidget* popup() const { return popup_; }

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  QPointer<RecordingListWidget> popup_;
};
