#pragma once
// The GPU colour stage of Bayer cameras: one fragment pass turns a GRAY8
// mosaic into an RGB24 texture by gradient-corrected linear interpolation
// (Malvar-He-Cutler, five filter patterns chosen by pixel parity), then
// subtracts the black level and applies gamma, brightness and per-channel
// balance. Main thread (the display's context).

#include "core/color/color_params.h"
#include "core/gl/gl_program.h"
#include "core/gl/gl_render_pass.h"
#include "core/gl/gl_texture_upload.h"
#include "core/image/image.h"

class GLColorProc {
 public:
  GLColorProc() = default;
  GLColorProc(const GLColorProc&) = delete;
  GLColorProc& operator=(const GLColorProc&) = delete;

  // The demosaiced picture as a "gltex" RGB24 image with the source's size
  // and regions. Colour values are fractions of full scale (black level
  // 0.02 is 2 % of full scale); (firstRedX, firstRedY) is the position of the
  // first red sample. The returned texture is this stage's one target,
  // overwritten by the next call. Empty for an empty source.
  Image process(const Image& source, float red, float green, float blue, float blackLevel, float gamma,
                float brightness, int firstRedX, int firstRedY);
  // The same with the stored settings' values (`params.raw` is not looked at).
  Image process(const Image& source, const ColorParams& params, int firstRedX = 1, int firstRedY = 1);

  // 256 to the power (gamma - 1): the gain that keeps gamma curves anchored.
  static float gammaScale(float gamma);

 private:
  GLTextureUpload source_;
  GLProgram program_;
  GLRenderPass pass_;
  bool attached_ = false;
};
