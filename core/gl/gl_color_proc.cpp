/*
 * Runs the Bayer shader pass. The source is uploaded, the RGB24 target is sized and given regions,
 * and the shaders are attached once. The uniforms are then set and the pass renders into the
 * target, which is returned as an image.
 */
#include "core/gl/gl_color_proc.h"

#include <cmath>

#include "core/gl/gl_hooks.h"

// For example, gamma 1 gives 1, and gamma 0.5 gives 256^-0.5 = 0.0625.
float GLColorProc::gammaScale(float gamma) { return float(std::pow(256.0, double(gamma) - 1.0)); }

Image GLColorProc::process(const Image& source, float red, float green, float blue, float blackLevel, float gamma,
                           float brightness, int firstRedX, int firstRedY) {
  // Returns before a GL scope is opened, so an empty source makes no GL calls.
  if (source.empty()) return Image();
  GLScope scope;
  const GLTextureImageRef& texture = source_.upload(source);
  const std::int32_t w = source.width();
  const std::int32_t h = source.height();

  pass_.ensureTarget(RGB24, w, h);
  // A source without regions gets one covering the whole picture, so the output always carries at
  // least one region.
  pass_.target()->setRegions(source.regions().empty() ? ImageRegions{ImageRegion{0, 0, w, h}} : source.regions());
  // The shaders are attached only on the first call; later calls reuse the program.
  if (!attached_) {
    program_.attach("bayer.frag");
    program_.attach("bayer.vert");
    attached_ = true;
  }
  pass_.setSource(texture);

  // Clamped to 1 so the reciprocals sent with the size never divide by zero.
  const float fw = float(w > 0 ? w : 1);
  const float fh = float(h > 0 ? h : 1);
  program_.setUniformFloat("sourceSize", fw, fh, 1.0f / fw, 1.0f / fh);
  program_.setUniformFloat("firstRed", float(firstRedX), float(firstRedY));
  program_.setUniformFloat("balance", red, green, blue);
  program_.setUniformFloat("gamma", gamma);
  program_.setUniformFloat("gammas", gammaScale(gamma));
  program_.setUniformFloat("black_level", blackLevel);
  program_.setUniformFloat("brightness", brightness);
  // The shader reads the source from texture unit 0.
  program_.setUniformInt("source", 0);
  pass_.run(&program_);
  return pass_.target()->toImage();
}

Image GLColorProc::process(const Image& source, const ColorParams& p, int firstRedX, int firstRedY) {
  // Each thousandths setting goes through fromThousandths; params.raw is not read.
  return process(source, fromThousandths(p.red1k), fromThousandths(p.green1k), fromThousandths(p.blue1k),
                 fromThousandths(p.blackLevel1k), fromThousandths(p.gamma1k), fromThousandths(p.brightness1k),
                 firstRedX, firstRedY);
}
