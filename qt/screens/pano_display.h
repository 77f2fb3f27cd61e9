#pragma once
// The panorama display that the live and the playback screens share: one
// view over the whole canvas with a navigator, showing frames through the
// colour stage (colour cameras' mosaics demosaiced and colour-corrected
// with the stored colour settings, everything else as it is). Main thread.

#include "core/async/future.h"
#include "core/image/image_frame.h"

class Canvas3D;

class PanoDisplay {
 public:
  // Adds the view to `canvas`; nothing is shown until show().
  explicit PanoDisplay(Canvas3D* canvas);

  // Shows `frames` on the view; returns what the canvas draws (after the
  // colour stage). `clipping` (may be empty: off) switches the clipping
  // overlay.
  Future_<ImageFrame> show(Future_<ImageFrame> frames, Future_<bool> clipping = {});
  // The frame show() displays, before the colour stage (the newest of each
  // step); empty before show().
  const Future_<ImageFrame>& shownFrames() const { return shown_; }
  int view() const { return view_; }
  // Draws `frames` as they are (frame -> texture -> RGB texture -> image
  // renderer), without the colour stage.
  void draw(const Future_<ImageFrame>& frames, Future_<bool> clipping = {});
  // Runs `standIns` through a copy of show()'s GL stages, off screen: a
  // software renderer compiles each shader at its first use, which would
  // otherwise hold up the first real picture by a tenth of a second or more.
  void warmUp(Future_<ImageFrame> standIns);

 private:
  Canvas3D* canvas_;
  int view_;
  Future_<ImageFrame> shown_;
  FutureHandle renderers_;
  FutureHandle warmUp_;
};
