#pragma once
// A render pass: draws textured grid meshes into a target texture, with an
// optional program. Positions are target-relative (origin top-left, 1 = the
// full width or height); target row 0 receives source row 0. The mesh is
// built on the first run and kept until the entries change. GL threads only.

#include <vector>

#include "core/gl/gl_mesh.h"
#include "core/gl/gl_program.h"
#include "core/gl/gl_texture_image.h"

class GLRenderPass {
 public:
  GLRenderPass() = default;
  GLRenderPass(const GLRenderPass&) = delete;
  GLRenderPass& operator=(const GLRenderPass&) = delete;

  void setTarget(GLTextureImageRef target) { target_ = std::move(target); }
  const GLTextureImageRef& target() const { return target_; }
  // Makes the target a texture of this format and size: a new one when it
  // is missing or differs (holders of the old one keep it unchanged).
  void ensureTarget(ImageFormat format, std::int32_t width, std::int32_t height);
  // One entry reading all of `texture` on unit 0; the entries are replaced
  // only when the texture or its size changed, so the mesh stays cached.
  void setSource(const GLTextureImageRef& texture);

  // One input per texture unit, in unit order.
  void addEntry(std::vector<GLPassInput> inputs, GLPositionMapping mapping = {});
  // Replaces entry `index`'s mapping by one that applies the old mapping (if
  // any) to the default position and multiplies the result by (sx, sy).
  void scaleEntry(std::size_t index, float sx, float sy);
  void clearEntries();
  const std::vector<GLPassEntry>& entries() const { return entries_; }

  // Vertices per entry along u and v (at least 2 x 2; default one quad).
  void setGridSize(int gu, int gv);
  // Linear instead of nearest filtering of the inputs.
  void setLinearFiltering(bool linear) { linear_ = linear; }

  // Draws every entry into the target. Draws nothing without entries,
  // without a defined target, or when the entries use different textures
  // or numbers of inputs. The GL state it changes is restored afterwards.
  void run(GLProgram* program = nullptr);

 private:
  void dropMesh() { meshValid_ = false; }
  std::vector<std::int32_t> meshSizes() const;

  GLTextureImageRef target_;
  std::vector<GLPassEntry> entries_;
  int gu_ = 2;
  int gv_ = 2;
  bool linear_ = false;
  GLMesh mesh_;
  bool meshValid_ = false;
  // What the mesh was built for: the target size and the unit textures' sizes.
  std::vector<std::int32_t> meshSizes_;
};
