#pragma once
// RecordExportDialog, "Export Track to Image Set" ("Export Track to Video"
// for the video formats, where the file-name option does not apply and is
// disabled): where the frames of a
// take's tracks go ("Output Directory:", typed or chosen with "&Browse"),
// in which format ("Format:": "JPG" or "PNG" images, "MP4" or "MKV" video
// files), what names the files carry ("Include in filename:": "Frame
// Number", the one naming there is) and whether colour cameras' frames are
// given as the display shows them ("Colour, as displayed"; MP4 always does,
// as a Bayer mosaic does not survive its coding, so the box is checked and
// fixed there). It opens with the choices of the last export
// ("image_export_dir", by default the exports directory, which it creates;
// "image_export_format"; "image_export_filename_options";
// "image_export_color"). OK asks before replacing an export of the take
// the directory already holds, keeps the choices, lists the tracks on the error
// stream and starts the export in a progress dialog, which outlives this
// one. Main thread only.

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "core/record/track_list_future.h"

class RecordingExportProgressDialog;
class Ui_RecordExportDialog;

class RecordExportDialog : public QDialog {
  Q_OBJECT

 public:
  // Asks for a directory: (parent, title, directory to start in); the
  // chosen directory, or an empty text when the operator cancelled.
  using DirectoryChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

  static constexpr const char kDirectoryKey[] = "image_export_dir";
  static constexpr const char kFormatKey[] = "image_export_format";
  static constexpr const char kFilenameOptionKey[] = "image_export_filename_options";
  // The operator's choice of the colour box (what MP4 forces is not kept).
  static constexpr const char kColorKey[] = "image_export_color";

  RecordExportDialog(QWidget* parent, TrackList tracks);
  ~RecordExportDialog() override;

  // The output directory as typed.
  std::string directory() const;
  // "JPG", "PNG", "MP4" or "MKV".
  std::string format() const;
  int filenameOption() const;
  // Colour cameras' frames as the display shows them.
  bool color() const;
  // The progress dialog OK opened, while it is open.
  RecordingExportProgressDialog* progress() const;

  // Replaces the desktop's directory chooser (tests answer it themselves);
  // an empty chooser restores the desktop's.
  static void setDirectoryChooser(DirectoryChooser chooser);

 public slots:
  void accept() override;

 private slots:
  void browse();
  void directoryChanged();
  void formatChanged();
  void colorToggled(bool checked);

 private:
  std::unique_ptr<Ui_RecordExportDialog> ui_;
  TrackList tracks_;
  QPointer<RecordingExportProgressDialog> progress_;
  bool colorChosen_ = false;  // the operator's own choice, kept while a format forces colour
};
