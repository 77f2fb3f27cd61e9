// Playback by the frame in the program's window: a take recorded from the
// simulated camera, stepped with the keyboard as an operator does.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstdio>
#include <string>
#include <vector>

#include "core/record/playback_impl.h"
#include "qt/screens/playback_screen.h"
#include "tests/core/export/sim_take.h"
#include "tests/qt/screens/pano_screen_fixture.h"
#include "tests/support/qt_pump.h"

namespace {

TEST_F(PanoScreenTest, KeysStepOneFrameAndJumpToTheEnds) {
  const SimTake take = recordSimTake("Steps", 6);
  ASSERT_GE(take.frames.size(), 3u);
  // The frames' sequence numbers, in the order the take holds them.
  std::vector<std::int32_t> sequence;
  for (const auto& f : take.frames) sequence.push_back(f.first);
  start();
  VexaPlaybackScreen* playback = showTake(take.track.take_uid, 1);
  ASSERT_TRUE(playback);
  window_->activateWindow();
  QApplication::setActiveWindow(window_.get());
  auto* frame = playback->findChild<QLabel*>("frame_label");
  auto* time = playback->findChild<QLabel*>("time_label");
  auto* slider = playback->findChild<QSlider*>("position_slider");
  ASSERT_TRUE(frame && time && slider);
  // The slider has the focus: the arrows still step frames, not milliseconds.
  slider->setFocus();
  PlaybackImpl* player = playback->playback();
  const std::size_t count = sequence.size();

  // On frame n (0 first): the track shows that frame, the playback stands
  // exactly on its time and the label says so.
  auto onFrame = [&](std::size_t n) {
    std::string expected;
    const bool ok = pumpUntil([&] {
      const Future_<ImageFrame>& shown = playback->trackFrames();
      if (!shown.isReady() || shown.value().index != sequence[n]) return false;
      const std::uint64_t position = std::uint64_t(shown.value().timestamp) - player->base();
      char text[64];
      std::snprintf(text, sizeof text, "Frame %zu / %zu  0:00.%03llu", n + 1, count,
                    static_cast<unsigned long long>(position / 1000000));
      expected = text;
      return frame->text().toStdString() == expected && player->position().value() == position;
    });
    EXPECT_TRUE(ok) << "frame " << n << ": expected \"" << expected << "\", label \"" << frame->text().toStdString()
                    << "\", shown #" << playback->trackFrames().value().index;
    return ok;
  };
  auto key = [&](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };

  ASSERT_TRUE(onFrame(0));
  EXPECT_EQ(time->text(), "0:00 / 0:00") << "the time label keeps its form";
  key(Qt::Key_Right);
  EXPECT_TRUE(onFrame(1));
  key(Qt::Key_Right);
  EXPECT_TRUE(onFrame(2));
  key(Qt::Key_Left);
  EXPECT_TRUE(onFrame(1));
  key(Qt::Key_End);
  EXPECT_TRUE(onFrame(count - 1));
  key(Qt::Key_Right);
  EXPECT_TRUE(onFrame(count - 1)) << "the last frame stays";
  key(Qt::Key_Home);
  EXPECT_TRUE(onFrame(0));
  key(Qt::Key_Left);
  EXPECT_TRUE(onFrame(0)) << "the first frame stays";

  // Space plays and pauses; a step while playing pauses on the next frame.
  // At 0.12x the short take plays for longer than the keys take.
  playback->findChild<QComboBox*>("speed_combo")->setCurrentIndex(5);
  ASSERT_EQ(player->speed(), 125);
  key(Qt::Key_Space);
  EXPECT_TRUE(pumpUntil([&] { return player->state().value() == RecordConstants::Playing; }));
  key(Qt::Key_Space);
  EXPECT_TRUE(pumpUntil([&] { return player->state().value() == RecordConstants::Paused; }));
  key(Qt::Key_Home);
  ASSERT_TRUE(onFrame(0));
  key(Qt::Key_Space);
  ASSERT_TRUE(pumpUntil([&] { return player->state().value() == RecordConstants::Playing; }));
  key(Qt::Key_Right);
  EXPECT_TRUE(pumpUntil([&] { return player->state().value() == RecordConstants::Paused; }));
  // Paused on a frame's own time, not between frames.
  EXPECT_TRUE(pumpUntil([&] {
    const Future_<ImageFrame>& shown = playback->trackFrames();
    return shown.isReady() && std::uint64_t(shown.value().timestamp) - player->base() == player->position().value();
  }));
}

}  // namespace
