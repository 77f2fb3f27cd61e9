#pragma once
// What every screen shows of a take: while one records, the main window's
// status bar carries a red indicator with its length and name
// ("● REC 5:12  Lab run") and the window title starts with "● REC 5:12";
// once a take stops, the status bar says what became of it (finishing, then
// "Take 'Lab run' saved: 5:12, 18,720 frames, 3 missing"). The status bar is
// shown only while it has something to say. Installed on the main window by
// the module initialiser "RecordUI"; a child of the window. Main thread only.

#include <QObject>
#include <cstdint>
#include <string>

class QLabel;
class QMainWindow;

class RecordingIndicator : public QObject {
  Q_OBJECT

 public:
  explicit RecordingIndicator(QMainWindow* window);

  // The indicator's text for a take of `micros` named `name`.
  static std::string indicatorText(std::int64_t micros, const std::string& name);
  // What the window title starts with while a take of `micros` records.
  static std::string titleNote(std::int64_t micros);

 private:
  void refresh();

  QMainWindow* window_;
  QLabel* live_;
  QLabel* outcome_;
};
