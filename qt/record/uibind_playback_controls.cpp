/*
 * Binds the transport widgets to a PlaybackImpl. The constructor restores the speed and slider
 * position from the settings and pushes them to the playback. It then wires the four widget
 * signals to the slots and registers uiFunc callbacks on the state, duration and position futures.
 * Operator changes go out through the slots to playback_ and the settings, and playback changes
 * come back through the futures into showDuration and showPosition. The show methods and
 * sliderChanged share guard_, so moving the slider from code neither seeks nor writes a setting.
 */
#include "qt/record/uibind_playback_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QSlider>
#include <cstdio>

#include "core/record/playback_impl.h"
#include "core/settings/settings_future.h"
#include "qt/bind/uifunc.h"

namespace {
constexpr std::uint64_t kNanosPerMilli = 1000000;
constexpr std::uint64_t kNanosPerSecond = 1000000000;

// Truncates to whole milliseconds: 1,999,999 ns gives 1.
int toMillis(std::uint64_t nanos) { return int(nanos / kNanosPerMilli); }
}  // namespace

UIBindPlaybackControls::UIBindPlaybackControls(QObject* parent, const PlaybackControlWidgets& widgets,
                                               PlaybackImpl* playback, const std::string& settingsPrefix)
    : QObject(parent),
      w_(widgets),
      playback_(playback),
      posKey_(settingsPrefix + "pos"),
      speedKey_(settingsPrefix + "speed"),
      state_(playback->state()),
      position_(playback->position()),
      duration_(playback->duration()) {
  // A stored speed outside the table is replaced by 1x.
  int speed = settingsFuture<int>(speedKey_, kDefaultSpeedIndex).value();
  // Writing the corrected index back keeps the stored setting usable at the next start.
  if (speed < 0 || speed >= kSpeedCount) {
    speed = kDefaultSpeedIndex;
    writeSetting<int>(speedKey_, speed);
  }
  // The combo box is filled and set before currentIndexChanged is connected, so these calls never
  // reach speedChanged.
  w_.speed->clear();
  for (const Speed& s : kSpeeds) w_.speed->addItem(QString::fromLatin1(s.text));
  w_.speed->setCurrentIndex(speed);
  playback_->setSpeed(kSpeeds[speed].thousandths);
  const int pos = settingsFuture<int>(posKey_, 0).value();
  // A stored negative position counts as 0. A stored 1500 becomes 1,500,000,000 ns.
  playback_->setPosition(std::uint64_t(pos > 0 ? pos : 0) * kNanosPerMilli);

  connect(w_.playPause, &QAbstractButton::clicked, this, &UIBindPlaybackControls::playPauseClicked);
  connect(w_.stop, &QAbstractButton::clicked, this, &UIBindPlaybackControls::stopClicked);
  connect(w_.slider, &QSlider::valueChanged, this, &UIBindPlaybackControls::sliderChanged);
  connect(w_.speed, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &UIBindPlaybackControls::speedChanged);

  // Only a ready Playing state shows the pause icon. An unready future shows play.
  uiFunc(this, state_, [this]() {
    const bool playing = state_.isReady() && state_.value() == RecordConstants::Playing;
    w_.playPause->setIcon(QIcon(playing ? QStringLiteral(":graphics/pause.png") : QStringLiteral(":graphics/play.png")));
    w_.playPause->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
  });
  uiFunc(this, duration_, [this]() { showDuration(); });
  // Follows both futures because the time text depends on both.
  uiFunc(this, {position_, duration_}, [this]() { showPosition(); });
}

std::string UIBindPlaybackControls::timeText(std::uint64_t position, std::uint64_t duration) {
  // Whole seconds, truncated, and minutes are not wrapped into hours: 125.9 s of 3661 s gives
  // "2:05 / 61:01".
  const int p = int(position / kNanosPerSecond), d = int(duration / kNanosPerSecond);
  char text[128];
  std::snprintf(text, sizeof text, "%d:%02d / %d:%02d", p / 60, p % 60, d / 60, d % 60);
  return text;
}

void UIBindPlaybackControls::showDuration() {
  const std::uint64_t duration = duration_.isReady() ? duration_.value() : 0;
  // setRange can clamp the slider's value and emit valueChanged. The guard stops that from
  // reaching sliderChanged as a seek.
  guard_ = true;
  w_.slider->setRange(0, toMillis(duration));
  guard_ = false;
  // A zero or unready duration disables the four controls. The time label stays enabled.
  const bool any = duration != 0;
  for (QWidget* w : {static_cast<QWidget*>(w_.playPause), static_cast<QWidget*>(w_.stop),
                     static_cast<QWidget*>(w_.slider), static_cast<QWidget*>(w_.speed)})
    w->setEnabled(any);
}

void UIBindPlaybackControls::showPosition() {
  const std::uint64_t position = position_.isReady() ? position_.value() : 0;
  const std::uint64_t duration = duration_.isReady() ? duration_.value() : 0;
  // While the operator drags the handle, it stays under the mouse.
  if (!w_.slider->isSliderDown()) {
    // Setting the value from code also emits valueChanged, which sliderChanged must ignore.
    guard_ = true;
    w_.slider->setValue(toMillis(position));
    guard_ = false;
  }
  w_.time->setText(QString::fromStdString(timeText(position, duration)));
}

void UIBindPlaybackControls::playPauseClicked() {
  // An unready state counts as not playing, so the click plays.
  if (state_.isReady() && state_.value() == RecordConstants::Playing)
    playback_->pause();
  else
    playback_->play();
}

void UIBindPlaybackControls::stopClicked() { playback_->stop(); }

void UIBindPlaybackControls::sliderChanged(int milliseconds) {
  // Only values the operator sets are saved and seeked.
  if (guard_) return;
  // Stored in milliseconds. The constructor converts it back to nanoseconds.
  writeSetting<int>(posKey_, milliseconds);
  playback_->setPosition(std::uint64_t(milliseconds) * kNanosPerMilli);
}

void UIBindPlaybackControls::speedChanged(int index) {
  // Rejects the -1 a QComboBox reports with no current item, and any index past the table.
  if (index < 0 || index >= kSpeedCount) return;
  writeSetting<int>(speedKey_, index);
  playback_->setSpeed(kSpeeds[index].thousandths);
}
