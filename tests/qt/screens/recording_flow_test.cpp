// Recording in the program as an operator does it, against the simulated
// colour camera: Ctrl+R, Enter, Ctrl+S; the take in the open list while it
// records; a double click opens it in the playback screen, which plays,
// seeks and changes speed; deleting it empties that screen. And a take
// running when the program is told to quit by a signal ends complete.
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <algorithm>

#include "core/async/main_tick.h"
#include "core/record/async_file_io.h"
#include "core/record/generic_record_ops.h"
#include "core/record/playback_impl.h"
#include "core/record/record_impl.h"
#include "core/record/track_file.h"
#include "core/record/track_list_future.h"
#include "core/record/track_verify.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "qt/canvas/canvas3d.h"
#include "qt/record/record_control.h"
#include "qt/record/recording_list_dialog.h"
#include "qt/record/recording_list_widget.h"
#include "qt/record/start_record_dialog.h"
#include "qt/screen/screen_container.h"
#include "qt/screens/playback_screen.h"
#include "qt/shell/quit_signals.h"
#include "qt/shell/run_application.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"

namespace {

const std::string kColour = "vexa5u3mt9v022:SIM0001";

// Releases the file I/O worker at the next application tick once asked to:
// a disk that catches up only while the program shuts down.
bool g_releaseDisk = false;
TickHookRegistration releaseDisk(TickStage::FileDelivery, [] {
  if (!g_releaseDisk) return;
  g_releaseDisk = false;
  AsyncFileIO::instance().hold(false);
});

class RecordingFlowTest : public PanoScreenTest {
 protected:
  void TearDown() override {
    AsyncFileIO::instance().hold(false);
    PanoScreenTest::TearDown();
  }
  // The live screen showing the colour camera.
  void startWithColourCamera() {
    plug("SIM0001");
    start();
    ASSERT_TRUE(choose(kColour));
    ASSERT_TRUE(waitForPicture(kColour));
  }
  // Shortcuts reach the menu of the active window.
  void activate() {
    window_->activateWindow();
    QApplication::setActiveWindow(window_.get());
    EXPECT_EQ(QApplication::activeWindow(), window_.get());
  }
  // Ctrl+R, then Enter in the start dialog; true once recording.
  bool startTake() {
    auto answered = onNext<StartRecordDialog>([](StartRecordDialog* d) { QTest::keyClick(d, Qt::Key_Return); });
    activate();
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
    return *answered && RecordControl::instance().recording().value();
  }
  RecordTrackImpl* track() const { return screen_->recorder()->tracks().front().get(); }
  // Generous: sanitizer builds on a busy machine see a few frames a second.
  bool arrived(std::int64_t frames) const {
    return pumpUntil([&] { return track()->arrived() >= frames; }, 60000);
  }
};

TEST_F(RecordingFlowTest, RecordListPlayAndDeleteATake) {
  startWithColourCamera();
  auto* status = child<QLabel>("record_info_label");
  EXPECT_FALSE(status->isVisible()) << "hidden while idle, not a row of dots";

  ASSERT_TRUE(startTake());
  EXPECT_TRUE(pumpUntil([&] { return status->isVisible() && status->text().startsWith("RECORDING: "); }));
  ASSERT_TRUE(arrived(10));

  // The list, opened while recording, already holds the take.
  activate();
  QTest::keyClick(window_.get(), Qt::Key_M, Qt::ControlModifier);
  RecordingListDialog* dialog = RecordingListDialog::existing();
  ASSERT_TRUE(dialog && dialog->isVisible());
  auto* table = dialog->findChild<QTableView*>("takes_table");
  ASSERT_TRUE(pumpUntil([&] { return table->model()->rowCount() == 1; }));
  EXPECT_EQ(table->model()->index(0, 0).data().toString(), "Untitled");
  table->selectRow(0);
  EXPECT_FALSE(dialog->findChild<QPushButton*>("delete_button")->isEnabled()) << "not while it records";
  EXPECT_FALSE(dialog->findChild<QPushButton*>("rename_button")->isEnabled());
  ASSERT_TRUE(arrived(30));

  activate();
  QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(RecordControl::instance().recording().value());
  EXPECT_TRUE(pumpUntil([&] { return !status->isVisible(); }));
  EXPECT_TRUE(dialog->findChild<QPushButton*>("delete_button")->isEnabled());
  ASSERT_TRUE(pumpUntil([] { return openTrackFileCount() == 0; }));

  // The take holds the stitched mosaic, not the colour display.
  const RecordTrackInfo info = trackCatalogueImpl()->tracks().at(0);
  EXPECT_EQ(info.track_type, "images");
  EXPECT_EQ(info.data_type, "imagef");
  ImageRecordOps reader("raw");
  ASSERT_TRUE(reader.open(info, false));
  std::int64_t lo = 0, hi = 0;
  ASSERT_TRUE(reader.indexRange(lo, hi));
  ImageFrame key, first;
  key.timestamp = lo;
  ASSERT_TRUE(reader.readAtOrEarlier(key, first));
  EXPECT_EQ(first.image.format(), GRAY8);
  EXPECT_EQ(first.source, kColour);
  EXPECT_TRUE(verifyTrack(info.fn).ok());

  // A double click opens it in "Video Playback", in front of the list.
  LogCapture log;
  const QRect row = table->visualRect(table->model()->index(0, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
  QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
  auto* playback = dynamic_cast<VexaPlaybackScreen*>(window_->screenContainer()->current());
  ASSERT_TRUE(playback);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_NE(log.text().find("available playback screens: panoplayback\n"), std::string::npos);
  EXPECT_EQ(window_->windowTitle(), "Ardix Lumaro - Video Playback");
  EXPECT_EQ(window_->screenContainer()->stackNames(), (std::vector<std::string>{"panodisplay", "panoplayback"}));
  EXPECT_FALSE(RecordControl::instance().canStart().value()) << "the live screen is hidden: nothing to record";
  ASSERT_TRUE(pumpUntil([&] {
    const Future_<ImageFrame>& shown = playback->displayFrames();
    return shown.isReady() && !shown.value().image.empty() && shown.value().image.format() == RGB24;
  })) << "a colour take is shown demosaiced";
  EXPECT_FALSE(playback->findChild<QLabel*>("no_take_label")->isVisible());
  EXPECT_EQ(playback->findChild<QLabel*>("take_label")->text(), "Untitled");

  auto* play = playback->findChild<QPushButton*>("play_button");
  auto* slider = playback->findChild<QSlider*>("position_slider");
  auto* speed = playback->findChild<QComboBox*>("speed_combo");
  ASSERT_TRUE(play && slider && speed);
  ASSERT_TRUE(play->isEnabled());
  PlaybackImpl* player = playback->playback();
  play->click();
  EXPECT_EQ(player->state().value(), RecordConstants::Playing);
  EXPECT_TRUE(pumpUntil([&] { return player->position().value() > 0; }));
  slider->setValue(slider->maximum() / 2);
  EXPECT_GE(player->position().value(), std::uint64_t(slider->maximum() / 2) * 1000000);
  speed->setCurrentIndex(4);
  EXPECT_EQ(player->speed(), 250);
  const std::int64_t shownAt = playback->trackFrames().value().timestamp;
  EXPECT_TRUE(pumpUntil([&] { return playback->trackFrames().value().timestamp > shownAt; }))
      << "playing on from the new place";

  // Deleting the take being played (from the manage button's list)
  // empties the screen.
  auto* manage = playback->findChild<QPushButton*>("manage_button");
  manage->click();
  auto* popup = manage->findChild<RecordingListWidget*>();
  ASSERT_TRUE(popup && popup->isVisible());
  auto* popupTable = popup->findChild<QTableView*>("takes_table");
  ASSERT_EQ(popupTable->model()->rowCount(), 1);
  popupTable->selectRow(0);
  auto yes = answerNextBox(QMessageBox::Yes);
  popup->findChild<QPushButton*>("delete_button")->click();
  EXPECT_TRUE(yes->seen);
  EXPECT_TRUE(pumpUntil([&] { return popup->isVisible(); })) << "the popup comes back after its box";
  EXPECT_TRUE(popup->findChild<QLabel*>("empty_label")->isVisible());
  EXPECT_TRUE(pumpUntil([&] { return playback->trackFrames().value().image.empty(); }));
  EXPECT_TRUE(pumpUntil([&] { return playback->findChild<QLabel*>("no_take_label")->isVisible(); }));
  EXPECT_FALSE(play->isEnabled());
  EXPECT_EQ(player->state().value(), RecordConstants::Stopped);
  auto* canvas = playback->findChild<Canvas3D*>("c3d");
  EXPECT_TRUE(pumpUntil([&] {
    canvas->updateGL();
    return pictureStats(canvas->grabFrameBuffer()).lit == 0;
  })) << "nothing left on the canvas";
}

// SIGTERM while a take records and the disk lags: nobody is asked, the take
// stops, the window stays (saying why) until every pending pixel write has
// landed, then closes.
TEST_F(RecordingFlowTest, SignalToQuitClosesTheTakeCompletely) {
  startWithColourCamera();
  QuitOnSignals quit([this] { window_->closeWithoutAsking(); });
  ASSERT_TRUE(quit.active());
  ASSERT_TRUE(startTake());
  ASSERT_TRUE(arrived(5));
  AsyncFileIO::instance().hold(true);
  ASSERT_TRUE(arrived(25));
  const std::string fn = track()->ops()->info().fn;

  ::kill(::getpid(), SIGTERM);
  auto* quitting = window_->findChild<QLabel*>("record_quit_label");
  ASSERT_TRUE(pumpUntil([&] { return (quitting = window_->findChild<QLabel*>("record_quit_label")) != nullptr; }));
  EXPECT_FALSE(RecordControl::instance().recording().value());
  EXPECT_TRUE(quitting->isVisible());
  EXPECT_TRUE(window_->isVisible()) << "the window waits for the take's last frames";
  g_releaseDisk = true;
  ASSERT_TRUE(pumpUntil([&] { return !window_->isVisible(); }));
  finishMainWindow(std::move(window_));
  screen_ = nullptr;
  EXPECT_FALSE(RecordControl::instance().recording().value());
  EXPECT_EQ(openTrackFileCount(), 0u) << "every write done, every file closed";
  const TrackCheck check = verifyTrack(fn);
  EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems.front());
  EXPECT_GE(check.frames, 25);
}

// Closing the window while a take records asks first; Cancel keeps both,
// "Stop and Quit" stops the take and closes the window once the take is on
// disk. The take is complete.
TEST_F(RecordingFlowTest, ClosingTheWindowAsksAndWaitsForTheTake) {
  startWithColourCamera();
  ASSERT_TRUE(startTake());
  ASSERT_TRUE(arrived(5));
  const std::string fn = track()->ops()->info().fn;

  auto cancel = answerNextBox(QMessageBox::Cancel);
  window_->close();
  ASSERT_TRUE(cancel->seen);
  EXPECT_EQ(cancel->text, "A take is recording. Stop it and quit?");
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(RecordControl::instance().recording().value());

  AsyncFileIO::instance().hold(true);
  ASSERT_TRUE(arrived(track()->arrived() + 5));
  auto stop = answerNextBox(QMessageBox::Ok);
  window_->close();
  ASSERT_TRUE(stop->seen);
  EXPECT_FALSE(RecordControl::instance().recording().value());
  EXPECT_TRUE(window_->isVisible()) << "not before the take's last frame is on disk";
  auto* quitting = window_->findChild<QLabel*>("record_quit_label");
  ASSERT_TRUE(quitting);
  EXPECT_TRUE(quitting->isVisible());
  EXPECT_TRUE(window_->findChild<QLabel*>("record_outcome_label")->text().contains("on their way to disk"));
  pumpFor(300);
  EXPECT_TRUE(window_->isVisible());
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(pumpUntil([&] { return !window_->isVisible(); }));
  finishMainWindow(std::move(window_));
  screen_ = nullptr;
  const TrackCheck check = verifyTrack(fn);
  EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems.front());
}

// Two cameras, one take: while it records, the camera chooser is locked
// (with the reason), every screen shows the take in the status bar and the
// title, and the take holds frames of the chosen camera only. When that
// camera goes away the take stops and says so.
TEST_F(RecordingFlowTest, ATakeIsOneCameraAndShowsOnEveryScreen) {
  plug("SIM0001");
  plug("SIM0002");
  start();
  const std::string mono = "vexa5u3mt9v022:SIM0002";
  ASSERT_TRUE(choose(mono));
  ASSERT_TRUE(waitForPicture(mono));
  ASSERT_TRUE(startTake());
  ASSERT_TRUE(arrived(10));

  auto* list = child<QComboBox>("device_list");
  EXPECT_FALSE(list->isEnabled());
  EXPECT_EQ(list->toolTip(), "Stop the take to change cameras");
  QTest::keyClick(list, Qt::Key_Up);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(screen_->selectedDevice().value(), mono) << "the operator cannot switch";

  // Blending would change the take's width part-way: locked as well.
  auto* controls = child<QPushButton>("controls_button");
  controls->click();
  auto* blending = controls->findChild<QCheckBox*>("pano_blending_checkbox");
  ASSERT_TRUE(pumpUntil([&] { return (blending = controls->findChild<QCheckBox*>("pano_blending_checkbox")); }));
  EXPECT_FALSE(blending->isEnabled());
  EXPECT_EQ(blending->toolTip(), "Stop the take to change blending");
  blending->window()->close();

  auto* indicator = window_->findChild<QLabel*>("recording_indicator");
  ASSERT_TRUE(indicator);
  EXPECT_TRUE(pumpUntil([&] { return indicator->isVisible() && indicator->text().endsWith("  Untitled"); }));
  EXPECT_TRUE(indicator->text().startsWith(QString::fromUtf8("\u25CF REC ")));
  EXPECT_TRUE(window_->windowTitle().startsWith(QString::fromUtf8("\u25CF REC "))) << window_->windowTitle().toStdString();
  // Another screen shows it too.
  activate();
  menuEntry("&Camera", "Manual Pano Calibration ...")->trigger();
  EXPECT_TRUE(window_->windowTitle().endsWith(" - Ardix Lumaro - Manual Pano Calibration"))
      << window_->windowTitle().toStdString();
  EXPECT_TRUE(window_->windowTitle().startsWith(QString::fromUtf8("\u25CF REC ")));
  EXPECT_TRUE(indicator->isVisible());
  EXPECT_FALSE(child<QComboBox>("device_list")->isEnabled());
  const QString shownAt = indicator->text();
  EXPECT_TRUE(pumpUntil([&] { return indicator->text() != shownAt; })) << "the length keeps counting";
  window_->screenContainer()->pop();
  ASSERT_TRUE(arrived(track()->arrived() + 10));

  // The recorded camera goes away: the take stops and says why.
  const RecordTrackInfo info = track()->ops()->info();
  auto box = answerNextBox();
  UsbAccess::instance().simulated().remove("SIM0002");
  ASSERT_TRUE(pumpUntil([&] { return box->seen; }));
  EXPECT_EQ(box->title, "Recording stopped");
  EXPECT_EQ(box->text.toStdString(), RecordControl::sourceGoneText(mono));
  EXPECT_FALSE(RecordControl::instance().recording().value());
  EXPECT_TRUE(list->isEnabled());
  EXPECT_TRUE(pumpUntil([&] { return !indicator->isVisible() && !window_->windowTitle().startsWith(QString::fromUtf8("\u25CF")); }));
  auto* outcome = window_->findChild<QLabel*>("record_outcome_label");
  EXPECT_TRUE(pumpUntil([&] { return outcome->text().startsWith("Take 'Untitled' saved: "); }))
      << outcome->text().toStdString();
  ASSERT_TRUE(pumpUntil([] { return openTrackFileCount() == 0; }));

  // Every frame of the take came from the chosen camera.
  const TrackCheck check = verifyTrack(info.fn);
  EXPECT_TRUE(check.ok()) << (check.problems.empty() ? "" : check.problems.front());
  ImageRecordOps reader("raw");
  ASSERT_TRUE(reader.open(info, false));
  std::vector<std::int64_t> all;
  reader.listIndices(all);
  ASSERT_FALSE(all.empty());
  for (std::int64_t at : {all.front(), all[all.size() / 2], all.back()}) {
    ImageFrame key, frame;
    key.timestamp = at;
    ASSERT_TRUE(reader.readAtOrEarlier(key, frame));
    EXPECT_EQ(frame.source, mono) << at;
  }
  serials_.erase(std::remove(serials_.begin(), serials_.end(), "SIM0002"), serials_.end());
}

}  // namespace
