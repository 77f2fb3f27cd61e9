#pragma once
// RecordingListDialog, "Recordings": the recording list in a modeless
// dialog of the main window; it closes when a take is opened from it, and
// reopens where it was last closed (kept in "recording_list_dialog_geometry"). The module initialiser
// "RecordingListDialog" removes it at exit. Main thread only.

#include <QDialog>

class QMainWindow;
class RecordingListWidget;

class RecordingListDialog : public QDialog {
  Q_OBJECT

 public:
  explicit RecordingListDialog(QWidget* parent = nullptr);
  ~RecordingListDialog() override;

  RecordingListWidget* list() const { return list_; }

  // Shows the window's dialog (made on first use) and brings it to the front.
  static RecordingListDialog* showFor(QMainWindow* window);
  // The window's dialog if it has been made, else null.
  static RecordingListDialog* existing();

 protected:
  void hideEvent(QHideEvent* event) override;

 private:
  RecordingListWidget* list_;
};
