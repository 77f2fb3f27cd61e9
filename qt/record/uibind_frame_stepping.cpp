#include "qt/record/uibind_frame_stepping.h"

#include <QAbstractButton>
#include <QLabel>
#include <QShortcut>
#include <QWidget>
#include <cstdio>
#include <utility>

#include "core/record/playback_impl.h"
#include "qt/bind/uifunc.h"

namespace {
constexpr std::uint64_t kNanosPerMilli = 1000000;
}  // namespace

UIBindFrameStepping::UIBindFrameStepping(QWidget* screen, QAbstractButton* playPause, QLabel* frameLabel,
                                         PlaybackImpl* playback, std::shared_ptr<PlaybackTrackMapImpl> map,
                                         FutureHandle shown)
    : QObject(screen), playback_(playback), map_(std::move(map)), label_(frameLabel), position_(playback->position()) {
  // Window shortcuts of the screen: they act wherever the focus is while
  // the screen is shown (a hidden screen's shortcuts are off), and before
  // the slider or a button would take the arrows or Space for itself.
  auto key = [this, screen](int k, auto f) {
    auto* s = new QShortcut(QKeySequence(k), screen);
    connect(s, &QShortcut::activated, this, f);
  };
  key(Qt::Key_Space, [playPause] { playPause->click(); });
  key(Qt::Key_Right, [this] { step(1); });
  key(Qt::Key_Left, [this] { step(-1); });
  key(Qt::Key_Home, [this] { moveTo(steps().positionOf(0)); });
  key(Qt::Key_End, [this] { moveTo(steps().positionOf(std::int64_t(steps().count()) - 1)); });

  // The track list and the duration change together when a take loads.
  uiFunc(this, {map_->frames(), playback_->duration()}, [this] { reload(); });
  // The shown frame arrives after the playback has settled its base.
  uiFunc(this, {position_, shown}, [this] { showFrame(); });
}

std::string UIBindFrameStepping::frameText(std::int64_t frame, std::size_t count, std::uint64_t position) {
  if (count == 0) return std::string();
  const std::uint64_t millis = position / kNanosPerMilli;
  const unsigned long long seconds = millis / 1000, minutes = seconds / 60;
  char text[128];
  std::snprintf(text, sizeof text, "Frame %lld / %zu  %llu:%02llu.%03llu", static_cast<long long>(frame + 1), count,
                minutes, seconds % 60, static_cast<unsigned long long>(millis % 1000));
  return text;
}

void UIBindFrameStepping::reload() {
  indices_ = map_->firstTrackIndices();
  stepsBase_.reset();
  showFrame();
}

const FrameSteps& UIBindFrameStepping::steps() {
  // The playback sets its base after it has announced the new tracks.
  const auto base = std::int64_t(playback_->base());
  if (stepsBase_ != base) {
    steps_ = FrameSteps(indices_, base);
    stepsBase_ = base;
  }
  return steps_;
}

void UIBindFrameStepping::showFrame() {
  const std::uint64_t position = position_.isReady() ? position_.value() : 0;
  label_->setText(QString::fromStdString(frameText(steps().frameAt(position), steps().count(), position)));
}

void UIBindFrameStepping::moveTo(std::uint64_t position) {
  if (steps().count() == 0) return;
  if (playback_->state().value() == RecordConstants::Playing) playback_->pause();
  playback_->setPosition(position);
}

void UIBindFrameStepping::step(std::int64_t delta) {
  moveTo(steps().step(position_.isReady() ? position_.value() : 0, delta));
}
