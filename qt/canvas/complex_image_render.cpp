/*
 * Draws a texture's first region stretched to the unit square's width and scaled vertically about
 * y = 0.5 so texels stay square, inside whatever transform a navigator set up before it in the
 * same pass. imageRenderFuture builds the delegate lists for a canvas. While the texture object
 * stays the same it reuses one renderer, so its mesh and lazily attached clip program survive
 * content changes.
 */
#include <GL/glew.h>

#include "qt/canvas/complex_image_render.h"

#include <memory>

#include "core/async/function_future.h"
#include "core/async/milestones.h"

double ComplexImageRenderImpl::verticalScale(int textureWidth, int textureHeight, int viewWidth, int viewHeight) {
  // Example: a 400 x 100 picture in a 200 x 100 view gives 0.25 x 2 = 0.5, half the view's height.
  if (textureWidth <= 0 || textureHeight <= 0 || viewWidth <= 0 || viewHeight <= 0) return 1;
  return double(textureHeight) / textureWidth * (double(viewWidth) / viewHeight);
}

void ComplexImageRenderImpl::apply(const PixelRect& viewport, Canvas3D*) {
  if (!texture_) return;
  // The picture shown is the first region; its shape decides the scale.
  const ImageRegion shown = texture_->regions().empty()
                                ? ImageRegion{0, 0, texture_->width(), texture_->height()}
                                : texture_->regions().front();
  const double s = verticalScale(shown.width, shown.height, viewport.width(), viewport.height());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Read in reverse on each vertex, the three steps map y to 0.5 + s (y - 0.5); the push and pop
  // leave the earlier matrix for later delegates.
  glTranslated(0, 0.5, 0);
  glScaled(1, s, 1);
  glTranslated(0, -0.5, 0);
  // A program id of zero means not yet attached, so attaching happens at the first clipped draw
  // only.
  if (paintClipped_ && !clipPaint_.id()) {
    clipPaint_.attach("clip_paint.frag");
    clipPaint_.setUniformInt("sampler0", 0);
    clipPaint_.setUniformFloat("clipColour", kClipColour[0], kClipColour[1], kClipColour[2], kClipColour[3]);
  }
  mesh_.draw(texture_, paintClipped_ ? &clipPaint_ : nullptr);
  glPopMatrix();
  markMilestone("first picture");
}

Future_<CanvasDelegates> imageRenderFuture(Future_<GLTextureImageRef> textures, Future_<bool> clipping) {
  // Shared by every evaluation of the function below, so it holds the renderer from one change of
  // the inputs to the next.
  auto last = std::make_shared<std::shared_ptr<ComplexImageRenderImpl>>();
  return functionFuture({textures, clipping}, [textures, clipping, last]() {
    const GLTextureImageRef* t = textures.isReady() ? textures.valuePtr() : nullptr;
    if (!t || !*t) {
      // Dropping the renderer while there is no texture means the next texture always gets a fresh
      // one.
      last->reset();
      return CanvasDelegates{};
    }
    if (!*last || (*last)->texture() != *t) *last = std::make_shared<ComplexImageRenderImpl>(*t);
    (*last)->setPaintClipped(clipping && clipping.isReady() && clipping.value());
    return CanvasDelegates{*last};
  });
}
