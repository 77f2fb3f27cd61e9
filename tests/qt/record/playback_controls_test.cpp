// UIBindPlaybackControls on real widgets and a real playback of takes on
// disk, with the playback clock moved by hand.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <memory>

#include "core/record/playback_impl.h"
#include "core/record/record_clock.h"
#include "qt/record/uibind_playback_controls.h"
#include "tests/qt/record/take_fixture.h"
#include "tests/support/qt_pump.h"

namespace {

// Compares the button's icon with the resource icon, both rendered as 32-pixel images.
bool showsIcon(const QAbstractButton* button, const char* path) {
  return button->icon().pixmap(32).toImage() == QIcon(path).pixmap(32).toImage();
}

// A playback of one take with its controls, and a clock the test moves.
class PlaybackControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Playback time now moves only when `advance` changes `now_`, so positions can be checked
    // exactly.
    setRecordClock([this] { return now_; });
  }
  void TearDown() override {
    // The controls are parented to `widget_` and go with it. The widget is destroyed before the
    // map and the playback the controls refer to. The real clock is restored last.
    controls_ = nullptr;
    widget_.reset();
    map_.reset();
    playback_.reset();
    setRecordClock(nullptr);
  }

  // Plays `take`; true once its `tracks` tracks are open.
  bool open(const UID& take, std::size_t tracks = 1) {
    // Drops the old controls before their playback is replaced.
    widget_.reset();
    playback_ = std::make_unique<PlaybackImpl>(makeValueFuture<UID>(take));
    map_ = std::make_shared<PlaybackTrackMapImpl>("imagef", "images");
    playback_->addMap(map_);
    widget_ = std::make_unique<QWidget>();
    play_ = new QPushButton(widget_.get());
    stop_ = new QPushButton(widget_.get());
    slider_ = new QSlider(Qt::Horizontal, widget_.get());
    speed_ = new QComboBox(widget_.get());
    time_ = new QLabel(widget_.get());
    // The bound controls use this prefix, and the tests read their settings back as
    // "playback_speed" and "playback_pos".
    controls_ = new UIBindPlaybackControls(widget_.get(), {play_, stop_, slider_, speed_, time_}, playback_.get(),
                                           "playback_");
    // Ready once the duration is known and the map holds the expected number of tracks.
    return pumpUntil([&] { return playback_->duration().isReady() && map_->size() == tracks; });
  }
  // Moves the clock by `s` seconds; true once the playback ticked to
  // `expected` (seconds).
  bool advance(double s, double expected) {
    // Seconds become clock microseconds; for example, `advance(0.5, …)` adds 500000.
    now_ += std::uint64_t(s * 1e6);
    // The test waits for an exact position. At 0.5x, two clock seconds move the take by one
    // second.
    return pumpUntil([&] { return position() == std::uint64_t(seconds(expected)); });
  }
  std::uint64_t position() const { return playback_->position().value(); }

  std::uint64_t now_ = 1700000000000000;
  std::unique_ptr<PlaybackImpl> playback_;
  std::shared_ptr<PlaybackTrackMapImpl> map_;
  std::unique_ptr<QWidget> widget_;
  QPushButton* play_ = nullptr;
  QPushButton* stop_ = nullptr;
  QSlider* slider_ = nullptr;
  QComboBox* speed_ = nullptr;
  QLabel* time_ = nullptr;
  UIBindPlaybackControls* controls_ = nullptr;
};

TEST_F(PlaybackControlsTest, StoredSpeedOutsideTheTableFallsBackToOneX) {
  // Index 9 lies outside the six-entry speed table, so the controls fall back to index 2 ("1x")
  // and store that.
  QSettings().setValue("playback_speed", 9);
  ASSERT_TRUE(open(writeTake("Speed", {0, seconds(10)})));
  EXPECT_EQ(QSettings().value("playback_speed").toInt(), 2);
  EXPECT_EQ(speed_->currentText(), "1x");
  // Speed is kept in thousandths: 1x is 1000 and 0.5x is 500.
  EXPECT_EQ(playback_->speed(), 1000);
  QStringList items;
  for (int i = 0; i < speed_->count(); ++i) items << speed_->itemText(i);
  EXPECT_EQ(items, (QStringList{"4x", "2x", "1x", "0.5x", "0.25x", "0.12x"}));

  play_->click();
  EXPECT_TRUE(advance(2, 2)) << "1x";
  speed_->setCurrentIndex(3);
  EXPECT_EQ(QSettings().value("playback_speed").toInt(), 3);
  EXPECT_EQ(playback_->speed(), 500);
  // The position was 2 s, and 2 clock seconds at 0.5x add 1 s, which gives 3.
  EXPECT_TRUE(advance(2, 3)) << "0.5x from where it was";
}

TEST_F(PlaybackControlsTest, SliderSeeksTimeLabelAndStoredPosition) {
  // The take runs from 5 s to 3730 s, so the duration is 3725 s. The slider counts milliseconds,
  // from 0 to 3725000.
  ASSERT_TRUE(open(writeTake("Long", {seconds(5), seconds(5 + 3725)})));
  EXPECT_EQ(slider_->minimum(), 0);
  EXPECT_EQ(slider_->maximum(), 3725000);
  for (QWidget* w : {static_cast<QWidget*>(play_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(slider_),
                     static_cast<QWidget*>(speed_)})
    EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(showsIcon(play_, ":graphics/play.png"));

  slider_->setValue(83000);  // the operator drags the handle
  EXPECT_EQ(position(), std::uint64_t(seconds(83)));
  // 83000 ms shows as 1:23, and 3725 s shows as 62:05 (62 × 60 + 5).
  EXPECT_EQ(time_->text(), "1:23 / 62:05");
  EXPECT_EQ(QSettings().value("playback_pos").toInt(), 83000);

  // While playing, the slider follows the position without storing it, and
  // a move of the operator continues from the new place.
  play_->click();
  EXPECT_TRUE(showsIcon(play_, ":graphics/pause.png"));
  EXPECT_TRUE(advance(1, 84));
  EXPECT_EQ(slider_->value(), 84000);
  EXPECT_EQ(QSettings().value("playback_pos").toInt(), 83000);
  slider_->setValue(10000);
  EXPECT_EQ(position(), std::uint64_t(seconds(10)));
  // After the seek to 10 s, half a clock second gives 10.5. Continuing from the old place would
  // have given 84.5.
  EXPECT_TRUE(advance(0.5, 10.5)) << "no jump back";
  EXPECT_EQ(playback_->state().value(), RecordConstants::Playing);

  play_->click();  // pause
  EXPECT_TRUE(showsIcon(play_, ":graphics/play.png"));
  EXPECT_EQ(playback_->state().value(), RecordConstants::Paused);
}

TEST_F(PlaybackControlsTest, PlayAfterStopStartsAtTheBeginning) {
  // 4000 ms is stored, so the playback opens at 4 s.
  QSettings().setValue("playback_pos", 4000);
  ASSERT_TRUE(open(writeTake("Stop", {0, seconds(1), seconds(8)})));
  EXPECT_EQ(position(), std::uint64_t(seconds(4))) << "the stored position applies at start";
  play_->click();
  EXPECT_TRUE(advance(1, 5));
  stop_->click();
  // Stop rewinds to 0. The next Play starts there, so a quarter second later the slider reads 250.
  EXPECT_EQ(position(), 0u);
  EXPECT_EQ(playback_->state().value(), RecordConstants::Stopped);
  EXPECT_TRUE(showsIcon(play_, ":graphics/play.png"));
  play_->click();
  EXPECT_TRUE(advance(0.25, 0.25));
  EXPECT_EQ(slider_->value(), 250);
}

TEST_F(PlaybackControlsTest, TakeWithoutDurationLeavesEverythingDisabled) {
  const UID single = writeTake("Single", {seconds(3)});
  // A take with a single frame has no length, and an empty UID opens no tracks at all. In both
  // cases the duration is 0.
  for (const UID& take : {single, UID()}) {
    ASSERT_TRUE(open(take, take == single ? 1 : 0));
    EXPECT_EQ(playback_->duration().value(), 0u);
    for (QWidget* w : {static_cast<QWidget*>(play_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(slider_),
                       static_cast<QWidget*>(speed_)})
      EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(time_->text(), "0:00 / 0:00");
  }
}

}  // namespace
