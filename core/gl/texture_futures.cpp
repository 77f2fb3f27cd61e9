/*
 * Builds two chained futures. frameTextureFuture reruns on each new frame and uploads the image
 * through a GLTextureUpload captured by its lambda. rgbTextureFuture passes each texture through a
 * SwizzleStage that draws anything other than RGB24 into its own RGB24 target. Each stage lives in
 * a shared_ptr held by its lambda, so its texture persists between evaluations and is reused in
 * place.
 */
#include "core/gl/texture_futures.h"

#include <exception>
#include <memory>

#include "core/async/function_future.h"
#include "core/gl/future_value.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_program.h"
#include "core/gl/gl_render_pass.h"
#include "core/gl/gl_texture_upload.h"

namespace {

// The grey-to-RGB stage: one program, one pass and its target.
struct SwizzleStage {
  GLProgram program;
  GLRenderPass pass;
  bool attached = false;

  // Null and RGB24 inputs are returned untouched. Because the target is reused, any texture
  // returned earlier changes on the next run.
  GLTextureImageRef run(const GLTextureImageRef& in) {
    if (!in || in->format() == RGB24) return in;
    GLScope scope;
    pass.ensureTarget(RGB24, in->width(), in->height());
    // The regions are copied on every run, since the input's regions may change while the target
    // is kept.
    pass.target()->setRegions(in->regions());
    if (!attached) {
      program.attach("swizzle_copy.frag");
      program.setUniformInt("sampler0", 0);
      attached = true;
    }
    pass.setSource(in);
    pass.run(&program);
    return pass.target();
  }
};

}  // namespace

Future_<GLTextureImageRef> frameTextureFuture(Future_<ImageFrame> frames) {
  auto upload = std::make_shared<GLTextureUpload>();
  return functionFuture({frames}, [frames, upload]() -> GLTextureImageRef {
    // A future without a value yields an empty frame, whose empty image gives an empty texture.
    const ImageFrame frame = futureValueOr(frames, ImageFrame());
    try {
      return upload->upload(frame.image);
    } catch (const std::exception& e) {
      LUMARO_WARNING(lcGl) << "frame upload: " << e.what();
      return GLTextureImageRef();
    }
  });
}

Future_<GLTextureImageRef> rgbTextureFuture(Future_<GLTextureImageRef> textures) {
  auto stage = std::make_shared<SwizzleStage>();
  return functionFuture({textures}, [textures, stage]() {
    return stage->run(futureValueOr(textures, GLTextureImageRef()));
  });
}
