#pragma once
// YUV420 on the GPU for "gltex" images (and local ones, which are uploaded
// first), registered in the format-converter registry for GRAY8, RGB24,
// RGBA32 and YUV420 sources:
//  - YUV420 comes back as it is;
//  - GRAY8 becomes a YUV420 storage whose Y plane is the grey texture (no
//    chroma planes are made);
//  - RGB24 and RGBA32 take three passes: Y at full size, U and V at half
//    size sampling every other pixel (nearest, no averaging), by
//    "yuv420_y.frag", "yuv420_u.frag" and "yuv420_v.frag";
//  - any other format gives an empty image.
// The planes are this converter's targets, overwritten by its next call.
// Synchronous, main thread (the display's context).

#include "core/gl/gl_program.h"
#include "core/gl/gl_render_pass.h"
#include "core/gl/gl_texture_upload.h"
#include "core/image/image_converter.h"

class GLYUV420_Convert : public ImageConverter {
 public:
  GLYUV420_Convert() = default;
  GLYUV420_Convert(const GLYUV420_Convert&) = delete;
  GLYUV420_Convert& operator=(const GLYUV420_Convert&) = delete;

  // Converts at once, calls the completion with job 0 and returns 0. An
  // image that cannot be made local gives an empty image.
  int submit(const Image& image, Completion completion) override;
  void cancel(int) override {}

 private:
  Image convertNow(const Image& image);
  Image threePasses(const Image& image);

  GLTextureUpload input_;
  GLRenderPass passes_[3];    // Y, U, V
  GLProgram programs_[3];
  bool attached_ = false;
  GLTextureImageRef passInput_;  // the texture the passes' entries read
};
