#pragma once
// RecordingExportProgressDialog, "Exporting ...": runs one export of a
// take's tracks and follows it. The status reads "Scanning " and a track
// file while the frames are counted, then what the run is doing, and
// "Export complete." once every file is on disk; the bar counts the frames
// handed on out of all of them, and the line below it the time the run has
// left while it goes on (export_time_left.h); a line below sums up the run
// at its end.
// "Cancel" stops the run and closes the dialog (so does closing it any
// other way); it reads "Close" once the run is complete. "Open Exports
// Folder" shows the directory the run writes to in the desktop's file
// browser, or, without one, its path in a box to copy it from. Main thread
// only.

#include <QDialog>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/async/future.h"
#include "core/export/export_time_left.h"
#include "core/export/record_export_driver.h"
#include "core/record/track_list_future.h"
#include "qt/bind/tick_on_results.h"

class UIFunc;
class Ui_RecordingExportProgressDialog;

class RecordingExportProgressDialog : public QDialog {
  Q_OBJECT

 public:
  // Opens a folder in the desktop's file browser; false when it could not.
  using FolderOpener = std::function<bool(const QUrl&)>;

  // Starts exporting `tracks` as `format` ("JPG", "PNG", "MP4" or "MKV")
  // below `directory` (absolute), which it creates; `params` go to the
  // exporters (colour as displayed).
  RecordingExportProgressDialog(QWidget* parent, TrackList tracks, const std::string& format,
                                const std::string& directory, RecordExportParams params = {});
  // Stops a run that is still going.
  ~RecordingExportProgressDialog() override;

  const std::string& directory() const { return directory_; }
  // The run while it goes on or is complete; null once it was cancelled.
  RecordExportDriver* driver() const { return driver_.get(); }
  // Every frame handed on and every file written.
  bool complete() const { return complete_; }

  // Replaces the desktop's file browser (tests look at the address); an
  // empty opener restores QDesktopServices.
  static void setFolderOpener(FolderOpener opener);

 public slots:
  // Stops the run, then closes.
  void reject() override;

 private slots:
  void openFolder();

 private:
  void refresh();
  void stop();

  std::unique_ptr<Ui_RecordingExportProgressDialog> ui_;
  std::string directory_;
  std::shared_ptr<RecordExportTarget> target_;
  std::unique_ptr<RecordExportDriver> driver_;
  // While the run goes on: each hand-over between its threads is taken at
  // once, not at the window's next step.
  std::unique_ptr<TickOnResults> tickOnResults_;
  // Looks again every 100 ms: the last writes complete after the driver is done.
  Future_<std::uint64_t> watch_;
  UIFunc* view_ = nullptr;
  ExportTimeLeft timeLeft_;
  bool complete_ = false;
};
