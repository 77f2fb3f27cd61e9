/*
 * Sets up the playback screen. A PlaybackImpl reads the take named by the "playback_recording"
 * setting, and an image track map collects that take's image tracks. firstTrackFrames turns the
 * map's track list into a single frame future. The frame stepping and colour controls share that
 * future, and PanoDisplay::show draws it through the colour stage. The take label and the no-take
 * notice follow the track lists.
 */
#include "qt/screens/playback_screen.h"

#include <QPushButton>

#include "core/async/function_future.h"
#include "core/camera/follow_future.h"
#include "core/color/color_camera.h"
#include "core/record/playback_impl.h"
#include "core/record/record_impl.h"
#include "core/settings/settings_future.h"
#include "qt/bind/uifunc.h"
#include "qt/color/uibind_popup_bayer_controls.h"
#include "qt/export/uibind_record_export_button.h"
#include "qt/record/playback_screen_registry.h"
#include "qt/record/uibind_current_recording_manage.h"
#include "qt/record/uibind_frame_stepping.h"
#include "qt/record/uibind_playback_controls.h"
#include "qt/screen/screen_container.h"
#include "qt/screen/screen_factory.h"
#include "qt/screens/pano_display.h"
#include "ui_playback_screen.h"

namespace {

ScreenFactory_<VexaPlaybackScreen> panoplaybackFactory("panoplayback");
// Registers this screen as the player for takes that have image tracks.
PlaybackScreenRegistration panoplaybackPlayback("panoplayback", "multiimage playback", {kImagesTrackType});

// The frames of the first track of a map's list, following the list: an
// empty frame while it has no track (a deleted take leaves nothing behind).
Future_<ImageFrame> firstTrackFrames(const Future_<FrameFutureList>& tracks) {
  // The result starts as an empty frame, so it is ready before any track arrives.
  auto result = makeValueFuture<ImageFrame>(ImageFrame());
  ValueFutureImpl<ImageFrame>* target = result.impl();
  // follow is shared so that each list change can clear the previous track's follower before
  // following the new first track; otherwise a track no longer first could still overwrite target.
  auto follow = std::make_shared<FutureHandle>();
  auto watch = functionFuture({tracks}, [tracks, target, follow]() {
    follow->clear();
    if (!tracks.isReady() || tracks.value().empty()) {
      target->setValue(ImageFrame());
      return;
    }
    auto frames = Future_<ImageFrame>::cast(tracks.value().front().second);
    *follow = functionFuture({frames}, [frames, target]() {
      target->setValue(frames.isReady() ? frames.value() : ImageFrame());
    });
  });
  // The list watcher is attached to the result, so the result keeps it.
  target->attach(std::move(watch));
  return result;
}

}  // namespace

VexaPlaybackScreen::VexaPlaybackScreen(QWidget* parent)
    : Screen(parent), ui_(std::make_unique<Ui_VexaPlaybackScreen>()) {
  ui_->setupUi(this);
  setTitle("Video Playback");
  connect(ui_->back_button, &QPushButton::clicked, [] {
    if (ScreenContainer* c = ScreenContainer::instance()) c->pop();
  });
  panorama_ = std::make_unique<PanoDisplay>(ui_->c3d);

  take_ = settingsFuture<UID>("playback_recording", UID());
  playback_ = std::make_unique<PlaybackImpl>(take_);
  images_ = std::make_shared<PlaybackTrackMapImpl>("imagef", kImagesTrackType);
  playback_->addMap(images_);
  frames_ = firstTrackFrames(images_->frames());

  new UIBindCurrentRecordingManage(ui_->manage_button);
  new UIBindRecordExportButton(ui_->export_button, playback_->tracks());
  controls_ = new UIBindPlaybackControls(
      this, {ui_->play_button, ui_->stop_button, ui_->position_slider, ui_->speed_combo, ui_->time_label},
      playback_.get(), "playback_");
  stepping_ = new UIBindFrameStepping(this, ui_->play_button, ui_->frame_label, playback_.get(), images_,
                                     frames_);
  // The colour controls follow the source of each shown frame, including the empty frame that
  // stands for no track.
  Future_<bool> colour = followFuture<bool, ImageFrame>(
      frames_, [](const ImageFrame& f) { return isColorCameraSource(f.source); });
  new UIBindPopupBayerControls(ui_->bayer_ctrls_button, colour);

  Future_<TrackList> tracks = playback_->tracks();
  uiFunc(this, {tracks, images_->frames()}, [this, tracks]() {
    // Counts the map's tracks rather than the take's list, so a take with no image track shows the
    // no-take notice even when it has other tracks.
    const bool any = images_->size() > 0;
    ui_->no_take_label->setVisible(!any);
    ui_->take_label->setText(any && tracks.isReady() && !tracks.value().empty()
                                 ? QString::fromStdString(tracks.value().front().take_name)
                                 : QString());
  });
  display_ = panorama_->show(frames_);
}

VexaPlaybackScreen::~VexaPlaybackScreen() {
  // The controls drive the playback, which goes with the members.
  delete stepping_;
  delete controls_;
}
