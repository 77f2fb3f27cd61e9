#pragma once
// UIBindPlaybackControls: the transport controls of a playback screen bound
// to its PlaybackImpl. Play/pause toggles (pause icon while playing, play
// icon otherwise), stop stops and rewinds, the slider shows and sets the
// position in milliseconds, the label reads "m:ss / m:ss", and the speed box
// offers 4x to 0.12x. The last position set with the slider and the chosen
// speed are kept in the settings "<prefix>pos" and "<prefix>speed" and
// applied when the controls start. Everything is disabled while the take
// has no duration. Main thread only.

#include <QObject>
#include <cstdint>
#include <string>

#include "core/async/future.h"
#include "core/record/record_constants.h"

class PlaybackImpl;
class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;

struct PlaybackControlWidgets {
  QAbstractButton* playPause = nullptr;
  QAbstractButton* stop = nullptr;
  QSlider* slider = nullptr;
  QComboBox* speed = nullptr;
  QLabel* time = nullptr;
};

class UIBindPlaybackControls : public QObject {
  Q_OBJECT

 public:
  struct Speed {
    const char* text;
    std::int32_t thousandths;
  };
  static constexpr Speed kSpeeds[] = {{"4x", 4000},  {"2x", 2000},    {"1x", 1000},
                                      {"0.5x", 500}, {"0.25x", 250}, {"0.12x", 125}};
  static constexpr int kSpeedCount = int(sizeof kSpeeds / sizeof kSpeeds[0]);
  static constexpr int kDefaultSpeedIndex = 2;  // 1x

  // A child of `parent` (the screen); `playback` must outlive it.
  UIBindPlaybackControls(QObject* parent, const PlaybackControlWidgets& widgets, PlaybackImpl* playback,
                         const std::string& settingsPrefix);

  // "m:ss / m:ss" for a position and a duration in nanoseconds.
  static std::string timeText(std::uint64_t position, std::uint64_t duration);

 private slots:
  void playPauseClicked();
  void stopClicked();
  void sliderChanged(int milliseconds);
  void speedChanged(int index);

 private:
  void showPosition();
  void showDuration();

  PlaybackControlWidgets w_;
  PlaybackImpl* playback_;
  std::string posKey_;
  std::string speedKey_;
  Future_<RecordConstants::PlayState> state_;
  Future_<std::uint64_t> position_;
  Future_<std::uint64_t> duration_;
  bool guard_ = false;  // the binding itself is moving the slider
};
