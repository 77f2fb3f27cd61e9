/*
 * Runs one export and displays its progress. The constructor creates the write target and the
 * driver, then binds refresh to the driver's futures and a 100 ms timer future. refresh updates
 * the bar, the time left and the status until the driver has finished and the target has no
 * pending writes. It then marks the run complete, stops the timer and builds the summary. stop
 * releases the driver before the target; cancelling and destruction both go through it.
 */
#include "qt/export/recording_export_progress_dialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "core/async/timers.h"
#include "core/export/frame_ranges.h"
#include "core/export/record_export_driver.h"
#include "qt/bind/uifunc.h"
#include "ui_recording_export_progress_dialog.h"

namespace {

// 100000 microseconds, that is 100 ms: the period of the watch timer.
constexpr int kWatchMicros = 100000;

RecordingExportProgressDialog::FolderOpener& opener() {
  static RecordingExportProgressDialog::FolderOpener o;
  return o;
}

// For example, plural(1, "file", "files") gives "1 file", and plural(0, ...) gives "0 files".
QString plural(std::int64_t n, const char* one, const char* many) {
  return QString::number(n) + QStringLiteral(" ") + QString::fromLatin1(n == 1 ? one : many);
}

}  // namespace

RecordingExportProgressDialog::RecordingExportProgressDialog(QWidget* parent, TrackList tracks,
                                                             const std::string& format, const std::string& directory,
                                                             RecordExportParams params)
    : QDialog(parent), ui_(std::make_unique<Ui_RecordingExportProgressDialog>()), directory_(directory) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // There is something to show from the start, and a directory that cannot
  // be made shows up as files that could not be written.
  QDir().mkpath(QString::fromStdString(directory_));
  // The target is shared with the driver, which hands it files to write.
  target_ = std::make_shared<RecordExportTarget>(directory_);
  driver_ = std::make_unique<RecordExportDriver>(std::move(tracks), format, target_, std::move(params));
  tickOnResults_ = std::make_unique<TickOnResults>();
  watch_ = makeTimerFuture(kWatchMicros);
  connect(ui_->cancel_button, &QPushButton::clicked, this, &RecordingExportProgressDialog::reject);
  connect(ui_->open_folder_button, &QPushButton::clicked, this, &RecordingExportProgressDialog::openFolder);
  // uiFunc calls refresh when any of these futures changes. The timer keeps refresh coming after
  // the driver's own futures have stopped changing, while the last writes finish.
  view_ = uiFunc(this, {driver_->status(), driver_->progress(), driver_->total(), driver_->finished(), watch_},
                 [this] { refresh(); });
}

RecordingExportProgressDialog::~RecordingExportProgressDialog() {
  // The binding is deleted before stop releases the driver and target that refresh reads.
  delete view_;
  stop();
}

void RecordingExportProgressDialog::setFolderOpener(FolderOpener o) { opener() = std::move(o); }

void RecordingExportProgressDialog::stop() {
  // Result ticking and the timer stop first, so nothing drives refresh while the driver and target
  // are released.
  tickOnResults_.reset();
  if (watch_) watch_->stop();
  // The driver first: its exporters hand nothing more to the target, whose
  // end waits for the writes already handed to it.
  driver_.reset();
  target_.reset();
}

void RecordingExportProgressDialog::reject() {
  // The run is stopped before the dialog closes, so closing never leaves an export writing in the
  // background.
  stop();
  QDialog::reject();
}

void RecordingExportProgressDialog::openFolder() {
  // The directory this run writes to, which need not be the default one.
  const QString path = QString::fromStdString(directory_);
  const QUrl url = QUrl::fromLocalFile(path);
  // A replacement opener, when set, takes the place of QDesktopServices.
  const bool opened = opener() ? opener()(url) : QDesktopServices::openUrl(url);
  if (opened) return;
  // No file manager: the path, for the operator to copy.
  QMessageBox box(QMessageBox::Information, QStringLiteral("Open Exports Folder"),
                  QStringLiteral("No file manager could open the folder. It is:\n\n") + path, QMessageBox::Ok, this);
  // Makes the path in the message selectable, so the operator can copy it.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  box.exec();
}

void RecordingExportProgressDialog::refresh() {
  // Does nothing after a cancel (the driver is released) or once complete, so the summary is built
  // only once.
  if (!driver_ || complete_) return;
  const bool finished = driver_->finished().value();
  // -1 marks an unknown total, which shows a busy bar below; done counts as 0 until known.
  const std::int64_t total = driver_->total().isReady() ? driver_->total().value() : -1;
  const std::int64_t done = driver_->progress().isReady() ? driver_->progress().value() : 0;
  if (total > 0) {
    // The range is clamped to int, and the value never passes the total; for example, total 10 and
    // done 12 shows 10.
    ui_->progress_bar->setRange(0, int(std::min<std::int64_t>(total, INT32_MAX)));
    ui_->progress_bar->setValue(int(std::min(done, total)));
    timeLeft_.update(done, total, ExportTimeLeft::Clock::now());
    ui_->time_left_label->setText(QString::fromStdString(timeLeftText(timeLeft_.secondsLeft())));
  } else if (total == 0 && finished) {
    ui_->progress_bar->setRange(0, 1);  // nothing to export: a full bar, not a busy one
    ui_->progress_bar->setValue(1);
  } else {
    ui_->progress_bar->setRange(0, 0);  // counting
  }
  // A driver that has finished while writes are still pending keeps showing its status; the 100 ms
  // watch brings refresh back until the writes reach zero.
  if (!finished || target_->pendingWrites() > 0) {
    ui_->status_label->setText(QString::fromStdString(driver_->status().value()));
    return;
  }
  complete_ = true;
  ui_->time_left_label->clear();
  tickOnResults_.reset();
  watch_->stop();
  ui_->cancel_button->setText(QStringLiteral("Close"));
  // A run that lost frames or files says so: it is not reported as complete.
  const std::string error = driver_->error().isReady() ? driver_->error().value() : std::string();
  const std::int64_t missing = driver_->missing().isReady() ? driver_->missing().value() : 0;
  // All four conditions are needed; for example, a single failed write makes the status read
  // "Export incomplete.".
  const bool whole = error.empty() && missing == 0 && target_->failures() == 0 && driver_->unreadTracks().empty();
  ui_->status_label->setText(whole ? QStringLiteral("Export complete.") : QStringLiteral("Export incomplete."));
  QString summary = plural(target_->filesWritten(), "file", "files") + QStringLiteral(" written to ") +
                    QString::fromStdString(directory_) + QStringLiteral(".");
  // Adds one line per track with frames that have no pixels on disk, naming the track file without
  // its directory.
  for (const MissingFrames& m : driver_->missingFrames()) {
    summary += QStringLiteral("\nNo pixels on disk for frames ") +
               QString::fromStdString(describeFrameRanges(m.indices)) + QStringLiteral(" of ") +
               QFileInfo(QString::fromStdString(m.track.fn)).fileName();
    if (m.unreadable > 0) summary += QStringLiteral(" and ") + plural(m.unreadable, "unreadable record", "unreadable records");
    summary += QStringLiteral("; no file was made for them.");
  }
  for (const UnreadTrack& u : driver_->unreadTracks())
    summary += QStringLiteral("\n") + QFileInfo(QString::fromStdString(u.track.fn)).fileName() +
               QStringLiteral(" not exported: ") + QString::fromStdString(u.why) + QStringLiteral(".");
  // A stop error takes precedence: when there is one, the line about failed writes is left out.
  if (!error.empty()) {
    summary += QStringLiteral("\nStopped: ") + QString::fromStdString(error);
  } else if (target_->failures() > 0) {
    summary += QStringLiteral("\n") + plural(target_->failures(), "file", "files") +
               QStringLiteral(" could not be written (the error output says why).");
  }
  ui_->summary_label->setText(summary);
}
