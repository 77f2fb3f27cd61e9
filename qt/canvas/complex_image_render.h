#pragma once
// ComplexImageRenderImpl: draws a texture's first region across the full
// width of the view's unit square, centred vertically, with square texels.
// Nothing is drawn without a texture. With the clipping overlay on, pixels
// at full scale are painted in kClipColour. Main thread.

#include "core/async/future.h"
#include "core/gl/gl_image_map.h"
#include "core/gl/gl_program.h"
#include "core/gl/gl_texture_image.h"
#include "qt/canvas/canvas_delegate.h"

class ComplexImageRenderImpl : public Canvas2DDelegateImpl {
 public:
  explicit ComplexImageRenderImpl(GLTextureImageRef texture) : texture_(std::move(texture)) {}

  // Red: what a viewer's clipping warning is expected to look like.
  static constexpr float kClipColour[4] = {1.0f, 0.0f, 0.0f, 1.0f};

  void apply(const PixelRect& viewport, Canvas3D* canvas) override;
  const GLTextureImageRef& texture() const { return texture_; }
  void setPaintClipped(bool on) { paintClipped_ = on; }

  // The vertical scale that keeps texels square: (th / tw) x (w / h) for a
  // tw x th picture in a w x h viewport (1 when either is empty).
  static double verticalScale(int textureWidth, int textureHeight, int viewWidth, int viewHeight);

 private:
  GLTextureImageRef texture_;
  GLImageMap mesh_;
  bool paintClipped_ = false;
  GLProgram clipPaint_;  // attached at its first use
};

// Renderer delegates for a future of textures: a new renderer when the
// texture object changes, the same one (and a repaint) when its contents
// change; no delegates while there is no texture. `clipping` (may be empty:
// off) switches the clipping overlay; a change repaints.
Future_<CanvasDelegates> imageRenderFuture(Future_<GLTextureImageRef> textures, Future_<bool> clipping = {});
