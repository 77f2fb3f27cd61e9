#pragma once
// UIBindFrameStepping: the keyboard of a playback screen and its frame
// readout. Space plays or pauses (as the play/pause button), Left and Right
// step exactly one frame of the shown track, Home and End jump to its first
// and last frame; a step pauses a playing take first so the frame stays.
// The label shows the number of the frame on display and the position to
// the millisecond. Main thread only.

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/record/frame_steps.h"

class PlaybackImpl;
class PlaybackTrackMapImpl;
class QAbstractButton;
class QLabel;
class QWidget;

class UIBindFrameStepping : public QObject {
  Q_OBJECT

 public:
  // A child of `screen`, whose keys it takes while the screen is shown in
  // the active window; `playback` must outlive it. `shown` is the future of
  // the frame on display (the label follows it too).
  UIBindFrameStepping(QWidget* screen, QAbstractButton* playPause, QLabel* frameLabel, PlaybackImpl* playback,
                      std::shared_ptr<PlaybackTrackMapImpl> map, FutureHandle shown);

  // "Frame n / count  m:ss.mmm" for frame `frame` (0 first; -1 before the
  // first) of `count`, at `position` nanoseconds; empty without frames.
  static std::string frameText(std::int64_t frame, std::size_t count, std::uint64_t position);

 private:
  void reload();
  const FrameSteps& steps();
  void showFrame();
  // Pauses a playing take and moves to `position`.
  void moveTo(std::uint64_t position);
  void step(std::int64_t delta);

  PlaybackImpl* playback_;
  std::shared_ptr<PlaybackTrackMapImpl> map_;
  QLabel* label_;
  Future_<std::uint64_t> position_;
  std::vector<std::int64_t> indices_;  // of the shown track
  FrameSteps steps_;                   // over indices_ from stepsBase_
  std::optional<std::int64_t> stepsBase_;
};
