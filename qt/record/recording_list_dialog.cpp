/*
 * Keeps one RecordingListDialog for the process in a function-local QPointer. It is made on the
 * first showFor and deleted by the exit call of the "RecordingListDialog" initialiser. Its
 * geometry is written to settings on each hide, and on destruction while visible. It is read back
 * only when the dialog is shown from hidden.
 */
#include "qt/record/recording_list_dialog.h"

#include <QMainWindow>
#include <QPointer>
#include <QSettings>
#include <QVBoxLayout>

#include "qt/record/recording_list_widget.h"
#include "qt/screen/screen_init_call.h"

namespace {

const char kGeometryKey[] = "recording_list_dialog_geometry";

// The QPointer turns null once the dialog is destroyed, so showFor then builds a new one instead
// of using a dangling pointer.
QPointer<RecordingListDialog>& dialog() {
  static QPointer<RecordingListDialog> d;
  return d;
}

// When no dialog was ever made, data() is null and the delete does nothing.
void removeDialog(QMainWindow*) { delete dialog().data(); }

ScreenInitCall recordingListInit("RecordingListDialog", nullptr, removeDialog);

}  // namespace

RecordingListDialog::RecordingListDialog(QWidget* parent) : QDialog(parent), list_(new RecordingListWidget(this)) {
  setWindowTitle("Recordings");
  setModal(false);
  // The take opened from the list comes to the front.
  connect(list_, &RecordingListWidget::takeOpened, this, &QDialog::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  resize(480, 360);
}

RecordingListDialog::~RecordingListDialog() {
  if (isVisible()) QSettings().setValue(kGeometryKey, saveGeometry());
}

RecordingListDialog* RecordingListDialog::showFor(QMainWindow* window) {
  QPointer<RecordingListDialog>& d = dialog();
  if (!d) d = new RecordingListDialog(window);
  // Missing or unreadable geometry leaves the default size and place.
  if (!d->isVisible()) d->restoreGeometry(QSettings().value(kGeometryKey).toByteArray());
  d->show();
  d->raise();
  d->activateWindow();
  return d;
}

RecordingListDialog* RecordingListDialog::existing() { return dialog(); }

void RecordingListDialog::hideEvent(QHideEvent* event) {
  QSettings().setValue(kGeometryKey, saveGeometry());
  QDialog::hideEvent(event);
}
