#pragma once
// Draws a texture's first region over the unit square [0, 1]^2 (row 0 at
// y = 0) into the current framebuffer with the current matrices, by the
// fixed pipeline or a given fragment program: a 2 x 2 grid, nearest filtering, mirrored-repeat wrapping.
// The mesh is rebuilt only when the region or the texture size changes.
// Main thread, inside a canvas paint.

#include <vector>

#include "core/gl/gl_mesh.h"

class GLProgram;

class GLImageMap {
 public:
  // With `program` (its "sampler0" on unit 0) in place of the fixed pipeline.
  void draw(const GLTextureImageRef& texture, GLProgram* program = nullptr);

 private:
  GLMesh mesh_;
  std::vector<std::int32_t> builtFor_;  // region and texture size
};
