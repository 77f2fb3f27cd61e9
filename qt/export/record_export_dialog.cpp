/*
 * Implements the export options dialog. It restores the last directory, format, naming option and
 * colour choice from settings. It keeps the OK button, the title and the filename and colour
 * controls in step with the choices. On OK it confirms any overwrite, saves the choices, logs the
 * tracks and starts the run in a heap-allocated progress dialog. The directory chooser is a
 * process-wide function that can be replaced; while it is empty, the platform's folder dialog is
 * used.
 */
#include "qt/export/record_export_dialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "core/export/color_export.h"
#include "core/export/export_log.h"
#include "core/export/export_paths.h"
#include "core/export/exports_dir.h"
#include "core/settings/settings_future.h"
#include "core/settings/stored_color_params.h"
#include "core/video_export/video_formats.h"
#include "qt/export/recording_export_progress_dialog.h"
#include "ui_record_export_dialog.h"

namespace {

// The combo's index into this list is what is stored under kFormatKey, so reordering it changes
// what stored indexes mean.
const QStringList kFormats = {QStringLiteral("JPG"), QStringLiteral("PNG"), QStringLiteral("MP4"),
                               QStringLiteral("MKV")};
// Files are named by frame number whatever is chosen: it is the only naming.
const QStringList kFilenameOptions = {QStringLiteral("Frame Number")};

// A function-local static, built on first use and shared by every dialog; an empty std::function
// means there is no override.
RecordExportDialog::DirectoryChooser& chooser() {
  static RecordExportDialog::DirectoryChooser c;
  return c;
}

QString chooseDirectory(QWidget* parent, const QString& title, const QString& start) {
  if (chooser()) return chooser()(parent, title, start);
  return QFileDialog::getExistingDirectory(parent, title, start);
}

const char kImageTitle[] = "Export Track to Image Set";
const char kVideoTitle[] = "Export Track to Video";

// The file (video) or folder of files (images) a track of an export in
// `format` below `dir` would write, when an earlier export made it already.
QString earlierExport(const TrackList& tracks, const std::string& dir, const std::string& format) {
  // A null result makes the check treat the format as images (a folder per track) rather than a
  // single video file.
  const VideoFormat* video = findVideoFormat(format);
  for (const RecordTrackInfo& track : tracks) {
    // The path is the chosen directory plus the track's export name, with the video extension
    // added when the format is a video.
    const QString path = QString::fromStdString(dir + "/" + (video ? videoExportName(track, -1, video->extension) : trackExportName(track, -1)));
    // A video counts only if its file exists. An image folder counts only if it holds at least one
    // file with the lower-cased format extension, for example "*.jpg" for JPG. The first track
    // found wins.
    if (video ? QFileInfo(path).isFile()
              : !QDir(path).entryList({"*." + QString::fromStdString(format).toLower()}, QDir::Files).isEmpty())
      return path;
  }
  return QString();
}

// A stored index that names no item selects the first.
int storedIndex(const char* key, int count) {
  // Reads the stored index, defaulting to 0; for example, 5 with four formats gives 0, and so does
  // any negative value.
  const int index = settingsFuture<int>(key, 0).value();
  return index >= 0 && index < count ? index : 0;
}

}  // namespace

RecordExportDialog::RecordExportDialog(QWidget* parent, TrackList tracks)
    : QDialog(parent), ui_(std::make_unique<Ui_RecordExportDialog>()), tracks_(std::move(tracks)) {
  ui_->setupUi(this);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The exports directory is created so that the default shown in the edit box exists.
  const std::string exports = exportsDir();
  QDir().mkpath(QString::fromStdString(exports));
  ui_->directory_edit->setText(QString::fromStdString(settingsFuture<std::string>(kDirectoryKey, exports).value()));
  ui_->format_combo->addItems(kFormats);
  ui_->format_combo->setCurrentIndex(storedIndex(kFormatKey, kFormats.size()));
  ui_->filename_combo->addItems(kFilenameOptions);
  ui_->filename_combo->setCurrentIndex(storedIndex(kFilenameOptionKey, kFilenameOptions.size()));
  // Read before the signals are connected and before formatChanged runs, so that formatChanged can
  // restore the operator's last choice.
  colorChosen_ = settingsFuture<bool>(kColorKey, false).value();
  connect(ui_->browse_button, &QPushButton::clicked, this, &RecordExportDialog::browse);
  connect(ui_->directory_edit, &QLineEdit::textChanged, this, &RecordExportDialog::directoryChanged);
  connect(ui_->format_combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &RecordExportDialog::formatChanged);
  connect(ui_->color_checkbox, &QCheckBox::toggled, this, &RecordExportDialog::colorToggled);
  // Called directly because the initial values were set before the signals were connected. This
  // brings the OK button, the title and the colour box in step from the start.
  directoryChanged();
  formatChanged();
}

RecordExportDialog::~RecordExportDialog() = default;

std::string RecordExportDialog::directory() const { return ui_->directory_edit->text().toStdString(); }

std::string RecordExportDialog::format() const { return ui_->format_combo->currentText().toStdString(); }

int RecordExportDialog::filenameOption() const { return ui_->filename_combo->currentIndex(); }

bool RecordExportDialog::color() const { return ui_->color_checkbox->isChecked(); }

RecordingExportProgressDialog* RecordExportDialog::progress() const { return progress_; }

// Stored in the shared static, so it affects every dialog opened afterwards.
void RecordExportDialog::setDirectoryChooser(DirectoryChooser c) { chooser() = std::move(c); }

void RecordExportDialog::browse() {
  const QString chosen =
      chooseDirectory(this, QStringLiteral("Choose export base directory"), ui_->directory_edit->text());
  // An empty result means the chooser was cancelled, so the typed text stays.
  if (!chosen.isEmpty()) ui_->directory_edit->setText(chosen);
}

// Without a directory the files would land in the root of the file system.
void RecordExportDialog::directoryChanged() {
  // Trimming means a directory of only spaces also disables OK.
  ui_->button_box->button(QDialogButtonBox::Ok)->setEnabled(!ui_->directory_edit->text().trimmed().isEmpty());
}

void RecordExportDialog::formatChanged() {
  // A video is one file per track: file names by frame do not apply.
  const bool video = findVideoFormat(format()) != nullptr;
  setWindowTitle(video ? kVideoTitle : kImageTitle);
  ui_->filename_combo->setEnabled(!video);
  ui_->filename_label->setEnabled(!video);
  // When the format forces colour, the box is disabled and checked, and colorChosen_ is left
  // alone.
  const bool forced = exportsInColourAlways(format());
  ui_->color_checkbox->setEnabled(!forced);
  // The box is enabled or disabled before setChecked emits toggled, so colorToggled ignores forced
  // checks. For example, going from MP4 back to PNG restores the operator's earlier choice.
  ui_->color_checkbox->setChecked(forced || colorChosen_);
}

void RecordExportDialog::colorToggled(bool checked) {
  // Only changes made while the box is enabled count as the operator's choice.
  if (ui_->color_checkbox->isEnabled()) colorChosen_ = checked;
}

void RecordExportDialog::accept() {
  const QString typed = ui_->directory_edit->text();
  // accept can be reached without the OK button, for example by calling it directly, so the empty
  // check is repeated here.
  if (typed.trimmed().isEmpty()) return;
  // A relative directory is taken from the program's working directory, once.
  const std::string dir = QDir::cleanPath(QFileInfo(typed).absoluteFilePath()).toStdString();
  const QString earlier = earlierExport(tracks_, dir, format());
  // No is the default; any answer but Yes leaves the dialog open with nothing saved.
  if (!earlier.isEmpty() &&
      QMessageBox::question(this, windowTitle(),
                            QString("%1 already holds an export of this take in %2. Replace it?")
                                .arg(earlier, QString::fromStdString(format())),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
    return;
  // The directory is saved as typed, so a relative path stays relative the next time the dialog
  // opens.
  writeSetting<std::string>(kDirectoryKey, typed.toStdString());
  writeSetting<int>(kFormatKey, ui_->format_combo->currentIndex());
  writeSetting<int>(kFilenameOptionKey, ui_->filename_combo->currentIndex());
  writeSetting<bool>(kColorKey, colorChosen_);
  LUMARO_INFO(lcExport) << "Exporting tracks:";
  for (const RecordTrackInfo& track : tracks_) LUMARO_INFO(lcExport) << track;

  RecordExportParams params;
  // color() reads the checkbox, so the colour that MP4 forces is applied even when colorChosen_ is
  // false.
  if (color()) putExportColorParams(params, storedColorParams());
  // The progress dialog's parent is this dialog's parent, so it outlives this one.
  // WA_DeleteOnClose deletes it when closed, and the QPointer progress_ then reads null.
  auto* run = new RecordingExportProgressDialog(parentWidget(), tracks_, format(), dir, params);
  run->setAttribute(Qt::WA_DeleteOnClose);
  // open() is window-modal and returns at once, unlike exec, so this dialog can close while the
  // run goes on.
  run->open();
  progress_ = run;
  QDialog::accept();
}
