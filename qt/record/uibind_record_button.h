#pragma once
// UIBindRecordButton: the record button and the status line of the screen
// that records. The binding offers the screen's recorder to the recording
// controls (RecordControl) while it lives; the button starts a take (the
// start dialog first) or stops the running one, and shows the record icon
// while idle and the stop icon while recording. The label is the status
// line, shown only while recording:
//
//   RECORDING: 1.5 GB written, 120.3 GB disk remaining
//   31.2 MB/s, 3 pending frames, 0 dropped frames
//
// and its tooltip repeats it with the count of the captures missing from the
// take. Main thread only.

#include <QObject>
#include <string>

#include "core/async/future.h"
#include "core/record/record_stats.h"

class QAbstractButton;
class QLabel;
class RecordImpl;

class UIBindRecordButton : public QObject {
  Q_OBJECT

 public:
  // A child of `button`. `canRecord`: whether the screen has a camera.
  UIBindRecordButton(QAbstractButton* button, QLabel* label, RecordImpl* recorder, Future_<bool> canRecord);
  ~UIBindRecordButton() override;

  // The status line for these figures; empty when they are inactive.
  static std::string statusText(const RecordStats& stats, std::uint64_t freeBytes);
  // How many captures the take lacks.
  static std::string missingText(const RecordStats& stats);

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  RecordImpl* recorder_;
};
