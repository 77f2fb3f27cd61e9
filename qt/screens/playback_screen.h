#pragma once
// VexaPlaybackScreen, the screen "panoplayback" ("Video Playback"): plays
// the take named by the setting "playback_recording" in the same panorama
// display as the live screen (a colour take shown demosaiced with the
// colour settings), with the transport controls, the recording list
// (manage button), the colour controls and the export button. A take with
// several image tracks shows the first in track UID order. The playback
// reads only while the screen's context is enabled. Main thread.

#include <memory>

#include "core/async/uid.h"
#include "core/image/image_frame.h"
#include "qt/screen/screen.h"

class PanoDisplay;
class PlaybackImpl;
class PlaybackTrackMapImpl;
class UIBindFrameStepping;
class UIBindPlaybackControls;
class Ui_VexaPlaybackScreen;

class VexaPlaybackScreen : public Screen {
  Q_OBJECT

 public:
  explicit VexaPlaybackScreen(QWidget* parent = nullptr);
  ~VexaPlaybackScreen() override;

  PlaybackImpl* playback() const { return playback_.get(); }
  // The frames of the shown track (before colour processing); empty frames
  // while the take has no image track.
  const Future_<ImageFrame>& trackFrames() const { return frames_; }
  // What the canvas shows (after colour processing).
  const Future_<ImageFrame>& displayFrames() const { return display_; }

 private:
  std::unique_ptr<Ui_VexaPlaybackScreen> ui_;
  std::unique_ptr<PanoDisplay> panorama_;
  Future_<UID> take_;
  std::unique_ptr<PlaybackImpl> playback_;
  std::shared_ptr<PlaybackTrackMapImpl> images_;
  Future_<ImageFrame> frames_;
  Future_<ImageFrame> display_;
  UIBindPlaybackControls* controls_ = nullptr;
  UIBindFrameStepping* stepping_ = nullptr;
};
