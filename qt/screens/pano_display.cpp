/*
 * Builds the display's pipelines out of futures. show() keeps only the newest frame of each step,
 * runs it through the colour stage with the stored colour settings and passes the result to
 * draw(). draw() chains texture, RGB texture and image renderer, and adds the renderers to the
 * view as its delegate. warmUp() builds the same colour and texture chain but gives it no renderer
 * and no view.
 */
#include "qt/screens/pano_display.h"

#include "core/async/latest_per_step.h"
#include "core/gl/color_stage.h"
#include "core/gl/texture_futures.h"
#include "qt/canvas/canvas3d.h"
#include "qt/canvas/complex_image_render.h"
#include "qt/color/color_settings.h"

PanoDisplay::PanoDisplay(Canvas3D* canvas) : canvas_(canvas), view_(canvas->addView()) {
  canvas_->setViewport(view_, 0, 0, 1, 1);
  canvas_->addNavigator(view_);
}

Future_<ImageFrame> PanoDisplay::show(Future_<ImageFrame> frames, Future_<bool> clipping) {
  // Only the newest frame of each step is shown: one colour pass per step.
  shown_ = latestPerStep(std::move(frames));
  // The colour stage sees only shown_, so the frames skipped by latestPerStep never reach the GL
  // stages.
  Future_<ImageFrame> display = colorStageFuture(shown_, colorSettings());
  draw(display, std::move(clipping));
  return display;
}

void PanoDisplay::warmUp(Future_<ImageFrame> standIns) {
  warmUp_ = rgbTextureFuture(frameTextureFuture(colorStageFuture(std::move(standIns), colorSettings())));
}

void PanoDisplay::draw(const Future_<ImageFrame>& frames, Future_<bool> clipping) {
  // The chain's handle is kept in renderers_ as well as being handed to the canvas.
  auto renderers = imageRenderFuture(rgbTextureFuture(frameTextureFuture(frames)), std::move(clipping));
  renderers_ = renderers;
  canvas_->addDelegate(view_, renderers);
}
