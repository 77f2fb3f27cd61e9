/*
 * Registers GLYUV420_Convert for four source formats at static initialisation and runs each
 * conversion synchronously inside submit. convertNow dispatches on the source format. threePasses
 * uploads the input through input_, sizes three GRAY8 targets, rebuilds the pass entries only when
 * the input texture or its size changed, attaches the shaders once, and then runs the Y, U and V
 * passes. The returned storage shares the pass targets, so the next call overwrites the planes of
 * earlier results.
 */
#include "core/gl/gl_yuv420_convert.h"

#include <exception>
#include <memory>

#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_texture_storage.h"

namespace {

const char* const kPlaneShaders[3] = {"yuv420_y.frag", "yuv420_u.frag", "yuv420_v.frag"};

// Each factory registers a conversion from a "gltex" source of the given format to YUV420.
const ImageConverterFactory_<GLYUV420_Convert> fromGray(kGLTextureStorageKind, GRAY8, YUV420);
const ImageConverterFactory_<GLYUV420_Convert> fromRGB(kGLTextureStorageKind, RGB24, YUV420);
const ImageConverterFactory_<GLYUV420_Convert> fromRGBA(kGLTextureStorageKind, RGBA32, YUV420);
const ImageConverterFactory_<GLYUV420_Convert> fromYUV(kGLTextureStorageKind, YUV420, YUV420);

}  // namespace

int GLYUV420_Convert::submit(const Image& image, Completion completion) {
  Image result;
  try {
    result = convertNow(image);
  } catch (const std::exception& e) {
    LUMARO_WARNING(lcGl) << "yuv420 conversion: " << e.what();
  }
  // The completion runs before submit returns, and job 0 matches the returned id.
  completion(0, result);
  return 0;
}

Image GLYUV420_Convert::convertNow(const Image& image) {
  switch (image.format()) {
    case YUV420: return image;
    case GRAY8: {
      GLScope scope;
      // The grey texture becomes the Y plane with no chroma planes; when it is input_'s own
      // texture, the next upload overwrites it.
      const GLTextureImageRef& grey = input_.upload(image);
      return Image(std::make_shared<GLTextureImage_ImageStorage>(YUV420, image.width(), image.height(),
                                                                 image.regions(), grey));
    }
    case RGB24:
    case RGBA32: return threePasses(image);
    default: return Image();
  }
}

Image GLYUV420_Convert::threePasses(const Image& image) {
  GLScope scope;
  const GLTextureImageRef& input = input_.upload(image);
  const std::int32_t w = image.width();
  const std::int32_t h = image.height();
  passes_[0].ensureTarget(GRAY8, w, h);
  // Halving truncates: a width of 641 gives a 320-wide chroma target.
  passes_[1].ensureTarget(GRAY8, w / 2, h / 2);
  passes_[2].ensureTarget(GRAY8, w / 2, h / 2);
  // The whole input onto each target: the half-size ones scale the entry
  // by a half, so they sample every other pixel.
  if (input != passInput_ || passes_[0].entries().empty() ||
      passes_[0].entries().front().inputs.front().rect != ImageRegion{0, 0, w, h}) {
    // Rebuilding happens when the input texture changed, no entry exists yet, or the full-size
    // rect differs, for example when the same texture is reused at a new size.
    for (int i = 0; i < 3; ++i) {
      passes_[i].clearEntries();
      passes_[i].addEntry({GLPassInput{input, ImageRegion{0, 0, w, h}}});
      if (i > 0) passes_[i].scaleEntry(0, 0.5f, 0.5f);
    }
    passInput_ = input;
  }
  // The shaders are attached once, with sampler0 bound to texture unit 0.
  if (!attached_) {
    for (int i = 0; i < 3; ++i) {
      programs_[i].attach(kPlaneShaders[i]);
      programs_[i].setUniformInt("sampler0", 0);
    }
    attached_ = true;
  }
  // Program i pairs with pass i, in the same Y, U, V order as kPlaneShaders.
  for (int i = 0; i < 3; ++i) passes_[i].run(&programs_[i]);
  return Image(std::make_shared<GLTextureImage_ImageStorage>(YUV420, w, h, image.regions(), passes_[0].target(),
                                                             passes_[1].target(), passes_[2].target()));
}
