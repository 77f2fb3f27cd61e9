// Exporting in the program as an operator does it: a take recorded from the
// simulated camera shown in "Video Playback", Ctrl+E, PNG, OK; the progress
// dialog follows the run to "Export complete." and every file holds the
// recorded pixels. The playback screen's export button opens the same
// dialog with the last choices; without a take nothing opens.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "core/export/export_paths.h"
#include "core/record/playback_impl.h"
#include "core/settings/settings_future.h"
#include "qt/export/record_export_dialog.h"
#include "qt/export/recording_export_progress_dialog.h"
#include "qt/screen/screen_container.h"
#include "qt/screens/playback_screen.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/export/sim_take.h"
#include "tests/qt/export/export_run_watch.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"
#include "tests/support/temp_home.h"

namespace {

class ExportFlowTest : public PanoScreenTest {
 protected:
  void activate() {
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    EXPECT_EQ(QApplication::activeWindow(), window_.get());
  }
  // The entries of a menu of the menu bar, in order.
  QList<QAction*> menuEntries(const QString& menu) const {
    for (QAction* m : window_->menuBar()->actions())
      if (m->text() == menu && m->menu()) return m->menu()->actions();
    return {};
  }
};

TEST_F(ExportFlowTest, CtrlEExportsTheShownTakeAndTheButtonRemembers) {
  const SimTake take = recordSimTake("Lab run", 6);
  ASSERT_FALSE(take.frames.empty());
  start();
  VexaPlaybackScreen* playback = showTake(take.track.take_uid, 1);
  ASSERT_TRUE(playback);

  const QList<QAction*> entries = menuEntries("&Recording");
  QStringList texts;
  for (QAction* a : entries) texts << a->text();
  const int at = texts.indexOf("&Export track ...");
  ASSERT_GE(at, 1) << texts.join(", ").toStdString();
  EXPECT_EQ(texts.at(at - 1), "&Manage Recordings ...");
  EXPECT_EQ(entries.at(at)->shortcut(), QKeySequence("Ctrl+E"));

  const std::string out = testHome() + "/exported takes";
  QPointer<RecordingExportProgressDialog> run;
  auto answered = onNext<RecordExportDialog>([&](RecordExportDialog* d) {
    d->findChild<QLineEdit*>("directory_edit")->setText(QString::fromStdString(out));
    auto* formats = d->findChild<QComboBox*>("format_combo");
    formats->setCurrentIndex(formats->findText("PNG"));
    d->findChild<QDialogButtonBox*>("button_box")->button(QDialogButtonBox::Ok)->click();
    run = d->progress();
  });
  activate();
  QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(*answered);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->parentWidget(), window_.get());

  auto* status = run->findChild<QLabel*>("status_label");
  auto* button = run->findChild<QPushButton*>("cancel_button");
  const std::vector<QString> statuses = followRun(run);
  ASSERT_FALSE(statuses.empty()) << "the run did not complete";
  EXPECT_EQ(status->text(), "Export complete.");
  EXPECT_EQ(button->text(), "Close");
  for (const auto& f : take.frames) {
    const std::string file = out + "/" + imageExportPath(take.track, -1, f.first, ".png");
    EXPECT_TRUE(decodedGrey(file) == packedPixels(f.second)) << file;
  }
  EXPECT_EQ(filesBelow(out).size(), take.frames.size());
  button->click();
  EXPECT_FALSE(run->isVisible());

  // The playback screen's button: the same dialog, PNG already chosen.
  std::string format;
  auto again = onNext<RecordExportDialog>([&](RecordExportDialog* d) {
    format = d->format();
    d->reject();
  });
  playback->findChild<QPushButton*>("export_button")->click();
  ASSERT_TRUE(*again);
  EXPECT_EQ(format, "PNG");
}

// No take shown (or one without tracks): neither Ctrl+E nor the button
// opens anything.
TEST_F(ExportFlowTest, NothingToExportWithoutTracks) {
  start();
  VexaPlaybackScreen* playback = showTake(UID(), 0);
  ASSERT_TRUE(playback);
  auto shown = onNextModal([](QWidget* w) {
    w->close();
    return true;
  }, 1000);
  activate();
  QTest::keyClick(window_.get(), Qt::Key_E, Qt::ControlModifier);
  playback->findChild<QPushButton*>("export_button")->click();
  pumpFor(1200);
  EXPECT_FALSE(*shown);
}

}  // namespace
