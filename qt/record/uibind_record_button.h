#pragma once
// UIBindRecordButton: the record button and the status line of the screen
// that records. The binding offers the screen's recorder to the recording
// controls (RecordControl) while it lives; the button starts a take (the
// start dialog first) or stops the running one, and shows the record icon
// while idle and the stop icon while recording. The label is the status
// line, shown only while recording:
//
//   RECORDING: 5:12, 18,720 frames stored, 3 missing, 0 dropped
//   1.5 GB written, 120.3 GB disk remaining, 31.2 MB/s, 3 pending frames
//
// in the warning colour as soon as a frame is missing or dropped; its
// tooltip says what the two counts mean. Main thread only.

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
  // A child of `button`. `canRecord`: whether the screen has a camera;
  // `source`: which one (its device path).
  UIBindRecordButton(QAbstractButton* button, QLabel* label, RecordImpl* recorder, Future_<bool> canRecord,
                     Future_<std::string> source);
  ~UIBindRecordButton() override;

  // The status line for these figures of a take running for `micros`;
  // empty when they are inactive.
  static std::string statusText(const RecordStats& stats, std::uint64_t freeBytes, std::int64_t micros);
  // What the missing and dropped counts mean, with the counts.
  static std::string lossText(const RecordStats& stats);
  // Whether the take lacks frames: the line turns to the warning colour.
  static bool hasLosses(const RecordStats& stats) { return stats.missing > 0 || stats.drops > 0; }

 private slots:
  void clicked();

 private:
  QAbstractButton* button_;
  RecordImpl* recorder_;
};
