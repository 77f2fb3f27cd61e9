// Starting and stopping takes from the Recording menu and the record button
// on a real recorder: the start dialog, the disk-space guard on both sides of
// 1 GB, the status line with its losses, what a stopped take says once it is
// on disk, a recorded camera that goes away, and a recordings directory that
// cannot take files.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <atomic>

#include "core/record/async_file_io.h"
#include "core/record/file_system.h"
#include "core/record/record_impl.h"
#include "core/record/record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "qt/bind/uibind_action.h"
#include "qt/record/record_control.h"
#include "qt/record/start_record_dialog.h"
#include "qt/record/uibind_record_button.h"
#include "qt/screen/screen_init_call.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_modal.h"
#include "tests/support/qt_pump.h"
#include "tests/support/read_only_dir.h"

namespace {

// Compares the button's icon with the resource icon, both rendered as 32-pixel images.
bool showsIcon(const QAbstractButton* button, const char* path) {
  return button->icon().pixmap(32).toImage() == QIcon(path).pixmap(32).toImage();
}

// What the start dialog showed.
struct DialogSeen {
  QString title, name;
  QStringList formats;
  QString format;
};

// Answers the next start dialog: `name` typed over the proposal (empty keeps
// it), then Enter, or Escape when `accept` is false.
std::shared_ptr<DialogSeen> answerStart(const QString& name, bool accept = true) {
  auto seen = std::make_shared<DialogSeen>();
  onNext<StartRecordDialog>([seen, name, accept](StartRecordDialog* d) {
    auto* edit = d->findChild<QLineEdit*>("take_name_edit");
    auto* formats = d->findChild<QComboBox*>("format_combo");
    seen->title = d->windowTitle();
    seen->name = edit->text();
    for (int i = 0; i < formats->count(); ++i) seen->formats << formats->itemText(i);
    seen->format = formats->currentText();
    if (!name.isEmpty()) {
      // Selecting all first makes the typed name replace the proposal.
      edit->selectAll();
      QTest::keyClicks(edit, name);
    }
    QTest::keyClick(edit, accept ? Qt::Key_Return : Qt::Key_Escape);
  });
  return seen;
}

// A real recorder with one images track fed from `frames_`. A record button and status label are
// bound to it, gated by `canRecord_` and following `source_`. The RecordControl singleton's
// free-space query answers from `free_`.
class RecordControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every query returns the current `free_`, whatever the path, so a test changes the free space
    // by assigning to it.
    RecordControl::instance().setFreeSpaceQuery([this](const std::string&) { return free_.load(); });
    window_ = std::make_unique<QMainWindow>();
    button_ = new QPushButton(window_.get());
    label_ = new QLabel(window_.get());
    track_ = recorder_.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>());
    track_->setSource(frames_);
    track_->setOwner(&recorder_);
    // The binding is not kept here. Its lifetime ends with the window's, as TearDown's comment
    // notes.
    new UIBindRecordButton(button_, label_, &recorder_, canRecord_, source_);
    window_->show();
  }
  void TearDown() override {
    window_.reset();  // the binding goes with the window: a running take stops
    EXPECT_FALSE(RecordControl::instance().recording().value());
    RecordControl::instance().setFreeSpaceQuery({});
    // Waits until every track file the take opened has been closed.
    EXPECT_TRUE(pumpUntil([] { return openTrackFileCount() == 0; }));
  }
  bool recording() const { return RecordControl::instance().recording().value(); }
  // `count` frames; the first comes `skip` captures after the last one fed.
  void feed(int count, int skip = 0) {
    index_ += skip;
    for (int i = 0; i < count; ++i) {
      ++index_;
      // The frame index travels with the frame, so skipped indices count as missing. For example,
      // after 5 frames, `feed(2, 3)` sends 9 and 10, which leaves 6, 7 and 8 missing.
      frames_.set(patternFrame(64, 16, std::int64_t(index_) * 16666667, index_));
    }
  }
  QString outcome() const { return QString::fromStdString(RecordControl::instance().outcome().value()); }

  // 2^40 bytes, which the status line shows as "1024.0 GB disk remaining".
  std::atomic<std::int64_t> free_{std::int64_t(1) << 40};
  RecordImpl recorder_;
  RecordTrackImpl* track_ = nullptr;
  ValueFuture_<ImageFrame> frames_ = makeValueFuture<ImageFrame>();
  ValueFuture_<bool> canRecord_ = makeValueFuture<bool>(true);
  ValueFuture_<std::string> source_ = makeValueFuture<std::string>(std::string("sim:SIM0001"));
  std::unique_ptr<QMainWindow> window_;
  QPushButton* button_ = nullptr;
  QLabel* label_ = nullptr;
  int index_ = 0;
};

TEST_F(RecordControlTest, FreeSpaceOnBothSidesOfOneGigabyte) {
  // One byte under 2^30 = 1073741824, the 1 GB limit, so Start must refuse.
  free_ = 1073741823;
  {
    LogCapture err;
    auto box = answerNextBox();
    button_->click();
    EXPECT_TRUE(box->seen);
    EXPECT_EQ(box->title, "Out of disk space");
    EXPECT_EQ(box->text, "Cannot start recording since there is less than 1 GB of disk space left.");
    // The start attempt logs the free byte count it saw.
    EXPECT_EQ(err.text(), "start record 1073741823\n");
    EXPECT_FALSE(recording());
  }
  free_ = 1073741824;
  LogCapture err;
  auto dialog = answerStart("");
  button_->click();
  EXPECT_EQ(dialog->title, "Start Recording");
  EXPECT_TRUE(recording());
  // At exactly 2^30 bytes the take starts. An empty answer keeps the proposal, which is
  // "Untitled".
  EXPECT_EQ(err.text(), "start record 1073741824\nstarted record: Untitled\n");
  RecordControl::instance().stop();
}

TEST_F(RecordControlTest, StartDialogStatusLineAndStop) {
  QSettings().setValue("default_take_name", "");
  // An unknown stored format, used to show that the dialog falls back to the first format.
  QSettings().setValue("record_imagef_format", "nonesuch");
  EXPECT_FALSE(label_->isVisible()) << "no status line while idle";
  EXPECT_TRUE(showsIcon(button_, ":graphics/record.png"));

  // Cancel starts nothing and keeps the settings.
  auto cancelled = answerStart("", false);
  button_->click();
  EXPECT_EQ(cancelled->name, "Untitled") << "an empty stored name proposes Untitled";
  EXPECT_EQ(cancelled->formats, QStringList::fromVector(QVector<QString>{"raw"}));
  EXPECT_EQ(cancelled->format, "raw") << "an unknown stored format selects the first";
  EXPECT_FALSE(recording());
  EXPECT_EQ(QSettings().value("default_take_name").toString(), "");

  auto started = answerStart("Bench run");
  button_->click();
  ASSERT_TRUE(recording());
  EXPECT_EQ(QSettings().value("default_take_name").toString(), "Bench run");
  EXPECT_EQ(QSettings().value("record_imagef_format").toString(), "raw");
  EXPECT_TRUE(showsIcon(button_, ":graphics/stop.png"));
  ASSERT_NE(track_->ops(), nullptr);
  EXPECT_EQ(track_->ops()->info().take_name, "Bench run");
  EXPECT_EQ(track_->ops()->info().take_uid, RecordControl::instance().take().value());

  feed(5);
  // The status line appears only while recording and counts the frames stored.
  ASSERT_TRUE(pumpUntil([&] { return label_->isVisible() && label_->text().contains("5 frames stored"); }));
  EXPECT_TRUE(label_->text().contains(QRegularExpression("^RECORDING: \\d+:\\d\\d, "))) << label_->text().toStdString();
  EXPECT_TRUE(label_->text().contains(", 5 frames stored\n0 missing, 0 dropped\n5.0 KB written, 1024.0 GB disk "
                                      "remaining, "))
      << label_->text().toStdString();
  EXPECT_TRUE(label_->text().endsWith(" MB/s, 0 pending frames")) << label_->text().toStdString();
  EXPECT_EQ(label_->styleSheet(), "") << "no warning colour while nothing is lost";
  EXPECT_TRUE(label_->toolTip().contains("Missing: 0 ")) << label_->toolTip().toStdString();

  // Captures that never reached the take show at once, in the warning colour.
  feed(2, 3);
  // Reflects the three skipped captures.
  ASSERT_TRUE(pumpUntil([&] { return label_->text().contains("7 frames stored\n3 missing, 0 dropped"); }))
      << label_->text().toStdString();
  EXPECT_TRUE(label_->styleSheet().contains("color")) << label_->styleSheet().toStdString();

  // The menu's Start does nothing while a take runs; the button stops it.
  RecordControl::instance().start(window_.get());
  EXPECT_TRUE(recording());
  button_->click();
  EXPECT_FALSE(recording());
  EXPECT_TRUE(pumpUntil([&] { return !label_->isVisible(); }));
  EXPECT_TRUE(showsIcon(button_, ":graphics/record.png"));
  EXPECT_EQ(track_->ops(), nullptr);
  // Waits for the take to finish writing before reading its outcome.
  EXPECT_TRUE(pumpUntil([&] { return !RecordControl::instance().finishing().value(); }));
  // 7 stored frames and the 3 skipped ones, as counted above.
  EXPECT_TRUE(outcome().contains(QRegularExpression("^Take 'Bench run' saved: \\d+:\\d\\d, 7 frames, 3 missing$")))
      << outcome().toStdString();
}

// A stopped take names its figures only once its last frame is on disk:
// frames still on their way are stored frames, not lost ones.
TEST_F(RecordControlTest, AStoppedTakeSaysSoOnceItsLastFrameIsOnDisk) {
  answerStart("Slow disk");
  button_->click();
  ASSERT_TRUE(recording());
  // Holding the file writes keeps the four frames pending, so the stop leaves the take finishing.
  AsyncFileIO::instance().hold(true);
  feed(4);
  RecordControl::instance().stop();
  EXPECT_TRUE(RecordControl::instance().finishing().value());
  EXPECT_TRUE(pumpUntil([&] { return outcome().contains("4 frames still on their way to disk"); }))
      << outcome().toStdString();
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(pumpUntil([&] { return !RecordControl::instance().finishing().value(); }));
  EXPECT_TRUE(outcome().contains(QRegularExpression("^Take 'Slow disk' saved: \\d+:\\d\\d, 4 frames, 0 missing$")))
      << outcome().toStdString();
}

// A take is one camera: when the camera it records goes away (or the
// screen's camera changes), the take stops there and says why.
TEST_F(RecordControlTest, TheTakeStopsWhenItsCameraGoesAway) {
  answerStart("One camera");
  button_->click();
  ASSERT_TRUE(recording());
  EXPECT_EQ(RecordControl::instance().recordedSource().value(), "sim:SIM0001");
  feed(3);
  auto box = answerNextBox();
  // An empty source means the camera went away. The take must stop within this call, before any
  // frame from another camera can arrive.
  source_.set(std::string());
  EXPECT_FALSE(recording()) << "stopped in the same step: no frame of another camera reaches the take";
  EXPECT_EQ(track_->ops(), nullptr);
  ASSERT_TRUE(pumpUntil([&] { return box->seen; }));
  EXPECT_EQ(box->title, "Recording stopped");
  EXPECT_EQ(box->text.toStdString(), RecordControl::sourceGoneText("sim:SIM0001"));
  EXPECT_TRUE(pumpUntil([&] { return outcome().contains(QRegularExpression("^Take 'One camera' saved: .*, 3 frames")); }))
      << outcome().toStdString();
  source_.set(std::string("sim:SIM0001"));
}

TEST_F(RecordControlTest, FreeSpaceFallingBelowOneGigabyteStopsAndOpensTheTake) {
  answerStart("Filling");
  button_->click();
  ASSERT_TRUE(recording());
  feed(3);
  // 2^40 bytes shows in GB. At 2^30 the line switches to "1024.0 MB", and the take keeps running.
  ASSERT_TRUE(pumpUntil([&] { return label_->text().contains("1024.0 GB disk remaining"); }));

  free_ = 1073741824;  // exactly 1 GB is still enough
  ASSERT_TRUE(pumpUntil([&] { return label_->text().contains("1024.0 MB disk remaining"); }));
  EXPECT_TRUE(recording());
  LogCapture log;
  auto box = answerNextBox();
  // One byte below the limit stops the take and shows the box.
  free_ = 1073741823;
  ASSERT_TRUE(pumpUntil([&] { return box->seen; }));
  EXPECT_EQ(box->title, "Out of disk space");
  EXPECT_EQ(box->text, "Recording stopped since there is less than 1 GB of disk space left.");
  EXPECT_FALSE(recording());
  EXPECT_FALSE(label_->isVisible());
  // The stopped take is opened for playback, which only logs here.
  EXPECT_NE(log.text().find("no playback screens for this take\n"), std::string::npos)
      << "the take is opened for playback (no playback screen is registered here)";
}

TEST_F(RecordControlTest, NothingToRecordOrNowhereToWrite) {
  // Without a camera Start does nothing at all.
  canRecord_.set(false);
  EXPECT_FALSE(RecordControl::instance().canStart().value());
  LogCapture err;
  button_->click();
  RecordControl::instance().start(window_.get());
  EXPECT_EQ(err.text(), "");
  canRecord_.set(true);
  EXPECT_TRUE(RecordControl::instance().canStart().value());

  // A recordings directory that takes no files: the take is not pretended.
  makeDirectories(recordingsDir());
  // Makes the recordings directory read-only. The test is skipped where that cannot be done.
  ReadOnlyDirectory readOnly(recordingsDir());
  if (!readOnly.active()) GTEST_SKIP() << "cannot make the recordings directory read-only here";
  answerStart("Nowhere");
  auto box = answerNextBox();
  button_->click();
  EXPECT_TRUE(box->seen);
  EXPECT_EQ(box->title, "Start Recording");
  EXPECT_TRUE(box->text.startsWith("Cannot start recording: the take's files cannot be created in "));
  EXPECT_FALSE(recording());
}

TEST_F(RecordControlTest, RecordingMenu) {
  QMainWindow window;
  // The screens' init calls build the window's menus, and the pending actions are installed into
  // them. The finalisers at the end undo this.
  ScreenInitCall::runAll(&window);
  UIBindAction::installPendingActions();
  QMenu* menu = nullptr;
  for (QAction* a : window.menuBar()->actions())
    if (a->text() == "&Recording") menu = a->menu();
  ASSERT_TRUE(menu);
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_EQ(actions[0]->text(), "&Start ...");
  EXPECT_EQ(actions[0]->shortcut(), QKeySequence("Ctrl+R"));
  EXPECT_EQ(actions[1]->text(), "S&top");
  EXPECT_EQ(actions[1]->shortcut(), QKeySequence("Ctrl+S"));
  EXPECT_EQ(actions[2]->text(), "&Manage Recordings ...");
  EXPECT_EQ(actions[2]->shortcut(), QKeySequence("Ctrl+M"));
  EXPECT_TRUE(actions[0]->isEnabled());
  // Stop is disabled until a take runs. The two entries then swap their enabled states.
  EXPECT_FALSE(actions[1]->isEnabled()) << "nothing to stop";

  answerStart("From the menu");
  actions[0]->trigger();
  ASSERT_TRUE(recording());
  EXPECT_FALSE(actions[0]->isEnabled());
  EXPECT_TRUE(actions[1]->isEnabled());
  actions[1]->trigger();
  EXPECT_FALSE(recording());
  EXPECT_TRUE(actions[0]->isEnabled());
  ScreenInitCall::runFinalisers(&window);
}

}  // namespace
