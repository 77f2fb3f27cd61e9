/*
 * Caches a 2 x 2 plain-space mesh sized to the texture's first region (or the whole texture), so a
 * repeated paint of the same texture only draws.
 */
#include "core/gl/gl_image_map.h"

#include "core/gl/gl_hooks.h"
#include "core/gl/gl_program.h"

void GLImageMap::draw(const GLTextureImageRef& texture, GLProgram* program) {
  if (!texture || texture->name() < 0) return;
  GLScope scope;
  if (!scope.ready()) return;
  const ImageRegion region = texture->regions().empty()
                                 ? ImageRegion{0, 0, texture->width(), texture->height()}
                                 : texture->regions().front();
  const std::vector<GLPassInput> units{GLPassInput{texture, region}};
  // The texture size belongs in the key because texture coordinates are divided by it: the same
  // region in a resized texture needs new coordinates.
  const std::vector<std::int32_t> key{region.x, region.y, region.width, region.height, texture->width(),
                                      texture->height()};
  if (!mesh_.built() || key != builtFor_) {
    mesh_.build({GLPassEntry{units, {}}}, 2, 2, float(region.width), float(region.height), GLMesh::Space::Plain);
    builtFor_ = key;
  }
  // Without a program, the fixed pipeline textures unit 0.
  if (!program) {
    mesh_.draw(units, false, true);
    return;
  }
  program->bind();
  mesh_.draw(units, false, false);
  program->unbind();
}
