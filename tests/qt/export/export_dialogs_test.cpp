// The export dialogs on a take recorded from the simulated camera: the
// settings they open with and keep, the directory chooser, a run followed
// from "Scanning ..." to "Export complete." with one decodable file per
// frame, the folder it shows, and a run cancelled half-way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <sstream>

#include "core/color/color_params.h"
#include "core/export/color_export.h"
#include "core/export/export_paths.h"
#include "core/export/exports_dir.h"
#include "core/record/track_paths.h"
#include "core/settings/settings_future.h"
#include "qt/export/record_export_action.h"
#include "qt/export/record_export_dialog.h"
#include "qt/export/recording_export_progress_dialog.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/export/sim_take.h"
#include "tests/qt/export/export_run_watch.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"
#include "tests/support/temp_home.h"

namespace {

template <class W>
W* child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QPushButton* okButton(RecordExportDialog& d) {
  return child<QDialogButtonBox>(&d, "button_box")->button(QDialogButtonBox::Ok);
}

// Hidden, and deleted once the deletion it asked for is carried out (the
// program's event loop does that; the pumps here do not).
bool closedAndGone(QPointer<RecordingExportProgressDialog>& run) {
  if (!run || run->isVisible()) return false;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return !run;
}

std::string trackText(const RecordTrackInfo& track) {
  std::ostringstream s;
  s << track;
  return s.str();
}

class ExportDialogsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RecordExportDialog::setDirectoryChooser({});
    RecordingExportProgressDialog::setFolderOpener({});
  }
  // Fills in the export dialog and presses OK; the run it starts.
  RecordingExportProgressDialog* startExport(const TrackList& tracks, const std::string& dir,
                                             const QString& format) {
    RecordExportDialog dialog(nullptr, tracks);
    child<QLineEdit>(&dialog, "directory_edit")->setText(QString::fromStdString(dir));
    auto* formats = child<QComboBox>(&dialog, "format_combo");
    formats->setCurrentIndex(formats->findText(format));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    return dialog.progress();
  }
};

}  // namespace

// Opened the first time: the exports directory (made on the spot), JPG,
// frame numbers. OK with PNG keeps the choices, lists the tracks, and the
// progress dialog goes from "Scanning" the track to "Export complete." with
// a full bar and "Close", one PNG of the recorded pixels per frame below the
// chosen directory, which "Open Exports Folder" shows. The next dialog
// opens with PNG and that directory.
// A take whose last frame lost its pixels (a pixel file cut short): the run
// ends, but the dialog says what is missing instead of "Export complete.".
TEST_F(ExportDialogsTest, ARunThatLostFramesSaysSo) {
  const SimTake take = recordSimTake("Cut", 4);
  ASSERT_GE(take.frames.size(), 2u);
  const std::string aux = auxPath(take.track.fn, 0);
  Image last = take.frames.rbegin()->second;
  std::filesystem::resize_file(aux, std::filesystem::file_size(aux) - std::uintmax_t(last.height()) * last.stride(0) / 2);
  LogCapture log;
  QPointer<RecordingExportProgressDialog> run = startExport({take.track}, testHome() + "/out", "PNG");
  ASSERT_TRUE(run);
  ASSERT_FALSE(followRun(run).empty()) << "the run did not complete";
  EXPECT_EQ(child<QLabel>(run, "status_label")->text(), "Export incomplete.");
  const QString summary = child<QLabel>(run, "summary_label")->text();
  EXPECT_TRUE(summary.startsWith(QString::number(take.frames.size() - 1) + " files written to ")) << summary.toStdString();
  EXPECT_TRUE(summary.contains("No pixels on disk for frames " + QString::number(take.frames.rbegin()->first) + " of " +
                               QString::fromStdString(std::filesystem::path(take.track.fn).filename().string()) +
                               "; no file was made for them."))
      << summary.toStdString();
  QTest::mouseClick(child<QPushButton>(run, "cancel_button"), Qt::LeftButton);
  EXPECT_TRUE(pumpUntil([&] { return !run || !run->isVisible(); }));
}

TEST_F(ExportDialogsTest, PngExportFromScanningToCompleteAndRemembered) {
  const SimTake take = recordSimTake("Lab run", 6);
  ASSERT_FALSE(take.frames.empty());
  const std::string out = testHome() + "/chosen exports";
  {
    RecordExportDialog first(nullptr, {take.track});
    EXPECT_EQ(first.windowTitle(), "Export Track to Image Set");
    EXPECT_EQ(first.directory(), exportsDir());
    EXPECT_TRUE(QDir(QString::fromStdString(exportsDir())).exists());
    EXPECT_EQ(first.format(), "JPG");
    auto* formats = child<QComboBox>(&first, "format_combo");
    ASSERT_EQ(formats->count(), 4);
    EXPECT_EQ(formats->itemText(1), "PNG");
    auto* names = child<QComboBox>(&first, "filename_combo");
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(names->currentText(), "Frame Number");
  }

  LogCapture log;
  QPointer<RecordingExportProgressDialog> run = startExport({take.track}, out, "PNG");
  ASSERT_TRUE(run);
  EXPECT_EQ(settingsFuture<int>(RecordExportDialog::kFormatKey, 0).value(), 1);
  EXPECT_EQ(settingsFuture<std::string>(RecordExportDialog::kDirectoryKey, "").value(), out);
  EXPECT_EQ(settingsFuture<int>(RecordExportDialog::kFilenameOptionKey, -1).value(), 0);
  EXPECT_NE(log.text().find("Exporting tracks:\n" + trackText(take.track) + "\n"), std::string::npos);

  EXPECT_EQ(run->windowTitle(), "Exporting ...");
  EXPECT_TRUE(run->isVisible());
  auto* status = child<QLabel>(run, "status_label");
  auto* bar = child<QProgressBar>(run, "progress_bar");
  auto* button = child<QPushButton>(run, "cancel_button");
  EXPECT_EQ(button->text(), "Cancel");
  const std::vector<QString> statuses = followRun(run);
  ASSERT_FALSE(statuses.empty()) << "the run did not complete";
  EXPECT_EQ(statuses.front(), QString::fromStdString("Scanning " + take.track.fn));
  EXPECT_EQ(status->text(), "Export complete.");
  EXPECT_EQ(button->text(), "Close");
  EXPECT_EQ(bar->maximum(), int(take.frames.size()));
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(child<QLabel>(run, "time_left_label")->text(), "") << "no time left once complete";
  EXPECT_EQ(child<QLabel>(run, "summary_label")->text(),
            QString::number(take.frames.size()) + " files written to " + QString::fromStdString(out) + ".");

  std::vector<std::string> expected;
  for (const auto& f : take.frames) expected.push_back(imageExportPath(take.track, -1, f.first, ".png"));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(filesBelow(out), expected);
  for (const auto& f : take.frames)
    EXPECT_TRUE(decodedGrey(out + "/" + imageExportPath(take.track, -1, f.first, ".png")) == packedPixels(f.second))
        << "frame " << f.first;

  std::vector<QUrl> opened;
  RecordingExportProgressDialog::setFolderOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  QTest::mouseClick(child<QPushButton>(run, "open_folder_button"), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(out))});
  // Without a file manager the path is shown to copy.
  RecordingExportProgressDialog::setFolderOpener([](const QUrl&) { return false; });
  auto shown = answerNextBox();
  QTest::mouseClick(child<QPushButton>(run, "open_folder_button"), Qt::LeftButton);
  EXPECT_TRUE(shown->seen);
  EXPECT_TRUE(shown->text.endsWith("\n\n" + QString::fromStdString(out))) << shown->text.toStdString();

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(closedAndGone(run)) << "Close closes (and removes) the dialog";

  RecordExportDialog next(nullptr, {take.track});
  EXPECT_EQ(next.format(), "PNG");
  EXPECT_EQ(next.directory(), out);
}

// The video formats and the colour box: unchecked at first; MP4 checks and
// fixes it (a mosaic does not survive H.264) and gives the operator's own
// choice back for the other formats. OK keeps the format and that choice,
// and the run exports with the display's colour settings; the next dialog
// opens with both.
TEST_F(ExportDialogsTest, VideoFormatsAndColourAsDisplayed) {
  const SimTake take = recordSimTake("Video run", 4);
  ASSERT_FALSE(take.frames.empty());
  writeSetting<int>(kColorRedKey, 1500);
  const std::string out = testHome() + "/video";
  QPointer<RecordingExportProgressDialog> run;
  {
    RecordExportDialog dialog(nullptr, {take.track});
    auto* formats = child<QComboBox>(&dialog, "format_combo");
    ASSERT_EQ(formats->count(), 4);
    EXPECT_EQ(formats->itemText(2), "MP4");
    EXPECT_EQ(formats->itemText(3), "MKV");
    auto* colour = child<QCheckBox>(&dialog, "color_checkbox");
    EXPECT_EQ(colour->text(), "Colour, as displayed");
    EXPECT_FALSE(colour->isChecked());
    EXPECT_TRUE(colour->isEnabled());
    formats->setCurrentIndex(formats->findText("MP4"));
    EXPECT_TRUE(colour->isChecked());
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Export Track to Video");
    EXPECT_FALSE(child<QComboBox>(&dialog, "filename_combo")->isEnabled()) << "one file per track: no frame names";
    formats->setCurrentIndex(formats->findText("PNG"));
    EXPECT_EQ(dialog.windowTitle(), "Export Track to Image Set");
    EXPECT_TRUE(child<QComboBox>(&dialog, "filename_combo")->isEnabled());
    EXPECT_FALSE(colour->isChecked());
    QTest::mouseClick(colour, Qt::LeftButton, {}, QPoint(4, colour->height() / 2));
    EXPECT_TRUE(colour->isChecked());
    formats->setCurrentIndex(formats->findText("MKV"));
    EXPECT_TRUE(colour->isChecked());
    EXPECT_TRUE(dialog.color());
    child<QLineEdit>(&dialog, "directory_edit")->setText(QString::fromStdString(out));
    QTest::mouseClick(okButton(dialog), Qt::LeftButton);
    run = dialog.progress();
  }
  ASSERT_TRUE(run);
  EXPECT_EQ(settingsFuture<int>(RecordExportDialog::kFormatKey, 0).value(), 3);
  EXPECT_TRUE(settingsFuture<bool>(RecordExportDialog::kColorKey, false).value());
  ASSERT_TRUE(run->driver());
  EXPECT_EQ(run->driver()->format(), "MKV");
  EXPECT_EQ(exportColorParams(run->driver()->params()).value_or(ColorParams{}).red1k, 1500);
  ASSERT_TRUE(pumpUntil([&] { return !run || run->complete(); }, 60000));
  ASSERT_TRUE(run);
  EXPECT_EQ(filesBelow(out), std::vector<std::string>{videoExportName(take.track, -1, ".mkv")});
  QTest::mouseClick(child<QPushButton>(run, "cancel_button"), Qt::LeftButton);
  EXPECT_TRUE(closedAndGone(run));

  RecordExportDialog next(nullptr, {take.track});
  EXPECT_EQ(next.format(), "MKV");
  EXPECT_TRUE(next.color());

  // The same export again asks before replacing the file: No keeps the
  // dialog open, Yes runs.
  child<QLineEdit>(&next, "directory_edit")->setText(QString::fromStdString(out));
  auto no = answerNextBox(QMessageBox::No);
  QTest::mouseClick(okButton(next), Qt::LeftButton);
  ASSERT_TRUE(no->seen);
  EXPECT_TRUE(no->text.endsWith("already holds an export of this take in MKV. Replace it?")) << no->text.toStdString();
  EXPECT_FALSE(next.progress());
  auto yes = answerNextBox(QMessageBox::Yes);
  QTest::mouseClick(okButton(next), Qt::LeftButton);
  EXPECT_TRUE(yes->seen);
  QPointer<RecordingExportProgressDialog> again = next.progress();
  ASSERT_TRUE(again);
  ASSERT_TRUE(pumpUntil([&] { return !again || again->complete(); }, 60000));
  delete again.data();
}

// Cancel in the middle of a run closes the dialog and stops the run: no
// file appears afterwards, fewer files than frames exist, and every file
// there is complete (it decodes to the recorded pixels).
TEST_F(ExportDialogsTest, CancelStopsTheRunAndLeavesOnlyCompleteFiles) {
  const SimTake take = recordSimTake("Cancelled", 60);
  ASSERT_GE(take.frames.size(), 60u);
  const std::string out = testHome() + "/out";
  QPointer<RecordingExportProgressDialog> run = startExport({take.track}, out, "PNG");
  ASSERT_TRUE(run);
  ASSERT_TRUE(pumpUntil([&] { return !filesBelow(out).empty() || (run && run->complete()); }, 60000));
  ASSERT_FALSE(run->complete()) << "the run ended before it could be cancelled";
  QTest::mouseClick(child<QPushButton>(run, "cancel_button"), Qt::LeftButton);
  EXPECT_TRUE(closedAndGone(run)) << "Cancel closes (and removes) the dialog";

  const std::vector<std::string> left = filesBelow(out);
  pumpFor(500);
  EXPECT_EQ(filesBelow(out), left) << "the run went on after Cancel";
  EXPECT_LT(left.size(), take.frames.size());
  for (const auto& f : take.frames) {
    const std::string file = imageExportPath(take.track, -1, f.first, ".png");
    if (std::find(left.begin(), left.end(), file) == left.end()) continue;
    EXPECT_TRUE(decodedGrey(out + "/" + file) == packedPixels(f.second)) << file << " is not complete";
  }
}

// "&Browse" asks for a directory, starting at the one shown; a choice
// replaces the text, a cancelled choice leaves it. OK waits for a directory;
// a stored format index that names no format selects JPG.
TEST_F(ExportDialogsTest, BrowseAndTheDirectoryField) {
  writeSetting<int>(RecordExportDialog::kFormatKey, 7);
  std::vector<QStringList> asked;
  QString answer;
  RecordExportDialog::setDirectoryChooser([&](QWidget* parent, const QString& title, const QString& start) {
    asked.push_back({title, start, parent ? parent->windowTitle() : QString()});
    return answer;
  });
  RecordExportDialog dialog(nullptr, {});
  EXPECT_EQ(dialog.format(), "JPG");
  auto* edit = child<QLineEdit>(&dialog, "directory_edit");
  auto* browse = child<QPushButton>(&dialog, "browse_button");
  edit->setText("/first/choice");

  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_EQ(edit->text(), "/first/choice");
  answer = "/second/choice";
  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_EQ(edit->text(), "/second/choice");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], (QStringList{"Choose export base directory", "/first/choice", "Export Track to Image Set"}));
  EXPECT_EQ(asked[1][1], "/first/choice");

  edit->setText("  ");
  EXPECT_FALSE(okButton(dialog)->isEnabled());
  edit->setText("/x");
  EXPECT_TRUE(okButton(dialog)->isEnabled());
}

// Without tracks the action shows nothing.
TEST_F(ExportDialogsTest, NoTracksNoDialog) {
  auto shown = onNextModal([](QWidget* w) {
    w->close();
    return true;
  }, 500);
  exportTakeTracks(nullptr, {});
  pumpFor(700);
  EXPECT_FALSE(*shown);
}
