#pragma once
// Textured grid meshes: the geometry a render pass draws into its target and
// an image map draws into the canvas. Internal to the GL layer.

#include <functional>
#include <utility>
#include <vector>

#include "core/gl/gl_objects.h"
#include "core/gl/gl_texture_image.h"

// One texture unit's input: a texture and a source rectangle in texels.
struct GLPassInput {
  GLTextureImageRef texture;
  ImageRegion rect;
};

// Maps a vertex's default position (x, y) to the one to use.
using GLPositionMapping = std::function<std::pair<float, float>(float x, float y)>;

// One mesh entry: an input per texture unit and an optional mapping.
struct GLPassEntry {
  std::vector<GLPassInput> inputs;
  GLPositionMapping mapping;
};

// Vertex and index buffers of a grid mesh.
class GLMesh {
 public:
  enum class Space {
    Clip,   // positions become clip coordinates (2x - 1, 2(1 - y) - 1)
    Plain,  // positions are used as they are (scene units)
  };

  GLMesh() = default;
  GLMesh(const GLMesh&) = delete;
  GLMesh& operator=(const GLMesh&) = delete;
  ~GLMesh();

  // Entries whose inputs differ in count or in the texture of a unit cannot
  // share a mesh.
  static bool consistent(const std::vector<GLPassEntry>& entries);

  // Builds the grid of gu x gv vertices per entry. Default positions are
  // (w_e / W * u, h_e / H * v) from entry e's unit-0 rectangle and the target
  // size W x H; texture coordinates come from each unit's rectangle and
  // texture size. Inside a ready GL scope.
  void build(const std::vector<GLPassEntry>& entries, int gu, int gv, float targetWidth, float targetHeight,
             Space space);
  bool built() const { return indexCount_ > 0; }

  // Draws the quads with `units[j]` bound on texture unit j (nearest or
  // linear filtering, mirrored-repeat wrapping), then unbinds everything.
  // With `fixedFunction`, unit 0 is textured by the fixed pipeline.
  void draw(const std::vector<GLPassInput>& units, bool linear, bool fixedFunction) const;

 private:
  void release();

  GLShareGroupKey group_ = 0;  // where the buffers live
  unsigned vertexBuffer_ = 0;
  unsigned indexBuffer_ = 0;
  int indexCount_ = 0;
  int units_ = 0;
};
