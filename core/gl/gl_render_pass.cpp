/*
 * Keeps a list of entries (inputs plus an optional position mapping) and a grid mesh cached from
 * them. Every change to the entries or the grid size drops the mesh, and run rebuilds it when it
 * was dropped or when the target or input sizes differ from those recorded at the last build. run
 * saves the framebuffer binding, attributes and both matrices, draws into the target with the
 * program bound only around the draw, then restores them in reverse order.
 */
#include "core/gl/gl_render_pass.h"

#include <GL/glew.h>

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/gl/gl_hooks.h"

void GLRenderPass::addEntry(std::vector<GLPassInput> inputs, GLPositionMapping mapping) {
  entries_.push_back(GLPassEntry{std::move(inputs), std::move(mapping)});
  dropMesh();
}

void GLRenderPass::scaleEntry(std::size_t index, float sx, float sy) {
  if (index >= entries_.size()) return;
  GLPositionMapping old = std::move(entries_[index].mapping);
  // The old mapping runs first, then the scale: if it maps (0.5, 0.5) to (0.25, 0.5) and sx = 2,
  // sy = 1, the result is (0.5, 0.5). An out-of-range index changes nothing.
  entries_[index].mapping = [old = std::move(old), sx, sy](float x, float y) {
    if (old) std::tie(x, y) = old(x, y);
    return std::make_pair(x * sx, y * sy);
  };
  dropMesh();
}

void GLRenderPass::ensureTarget(ImageFormat format, std::int32_t width, std::int32_t height) {
  if (!target_ || target_->format() != format || target_->width() != width || target_->height() != height)
    target_ = GLTextureImage::create(format, width, height);
}

void GLRenderPass::setSource(const GLTextureImageRef& texture) {
  const ImageRegion whole{0, 0, texture ? texture->width() : 0, texture ? texture->height() : 0};
  // Only a lone entry with one input and no mapping can be kept; a null texture compares as a 0 x
  // 0 region.
  if (entries_.size() == 1 && entries_.front().inputs.size() == 1 && !entries_.front().mapping) {
    const GLPassInput& in = entries_.front().inputs.front();
    if (in.texture == texture && in.rect == whole) return;
  }
  clearEntries();
  addEntry({GLPassInput{texture, whole}});
}

void GLRenderPass::clearEntries() {
  entries_.clear();
  dropMesh();
}

void GLRenderPass::setGridSize(int gu, int gv) {
  gu_ = std::max(2, gu);
  gv_ = std::max(2, gv);
  dropMesh();
}

// Needs a target and at least one entry, which run checks before calling it; only the first
// entry's inputs are counted. A 640 x 480 target with one 320 x 240 input gives {640, 480, 320,
// 240}.
std::vector<std::int32_t> GLRenderPass::meshSizes() const {
  std::vector<std::int32_t> sizes{target_->width(), target_->height()};
  for (const GLPassInput& in : entries_.front().inputs) {
    sizes.push_back(in.texture ? in.texture->width() : 0);
    sizes.push_back(in.texture ? in.texture->height() : 0);
  }
  return sizes;
}

void GLRenderPass::run(GLProgram* program) {
  if (entries_.empty() || !target_) return;
  GLScope scope;
  if (!scope.ready()) return;
  const unsigned framebuffer = target_->renderTarget();
  if (!framebuffer) return;
  const float width = float(target_->width());
  const float height = float(target_->height());
  // The size check catches a texture reallocated at a new size under the same reference. On
  // inconsistent entries meshValid_ stays false, so the next run checks again.
  if (!meshValid_ || meshSizes_ != meshSizes()) {
    if (!GLMesh::consistent(entries_)) return;
    mesh_.build(entries_, gu_, gv_, width, height, GLMesh::Space::Clip);
    meshValid_ = true;
    meshSizes_ = meshSizes();
  }

  GLint oldFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFramebuffer);
  glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glViewport(0, 0, GLsizei(width), GLsizei(height));
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  // Applied to the modelview matrix pushed above, so the pop below undoes it.
  glScalef(1, -1, 1);

  if (program) program->bind();
  mesh_.draw(entries_.front().inputs, linear_, program == nullptr);
  if (program) program->unbind();

  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFramebuffer));
}
