#include <GL/glew.h>

#include "qt/canvas/complex_image_render.h"

#include <memory>

#include "core/async/function_future.h"
#include "core/async/milestones.h"

double ComplexImageRenderImpl::verticalScale(int textureWidth, int textureHeight, int viewWidth, int viewHeight) {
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
  glTranslated(0, 0.5, 0);
  glScaled(1, s, 1);
  glTranslated(0, -0.5, 0);
  mesh_.draw(texture_);
  glPopMatrix();
  markMilestone("first picture");
}

Future_<CanvasDelegates> imageRenderFuture(Future_<GLTextureImageRef> textures) {
  auto last = std::make_shared<std::shared_ptr<ComplexImageRenderImpl>>();
  return functionFuture({textures}, [textures, last]() {
    const GLTextureImageRef* t = textures.isReady() ? textures.valuePtr() : nullptr;
    if (!t || !*t) {
      last->reset();
      return CanvasDelegates{};
    }
    if (!*last || (*last)->texture() != *t) *last = std::make_shared<ComplexImageRenderImpl>(*t);
    return CanvasDelegates{*last};
  });
}
