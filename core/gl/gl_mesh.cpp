/*
 * Builds one interleaved vertex buffer and one quad index buffer holding a gu x gv grid per entry,
 * and draws them through client-state vertex arrays. Each vertex holds its position followed by
 * two texture coordinates per unit, so draw derives the stride from the unit count recorded at
 * build time. The buffers are tagged with the share group that was current during build, and
 * deleteGLObject frees them in that group wherever the mesh is destroyed.
 */
#include "core/gl/gl_mesh.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "core/gl/gl_objects.h"

namespace {

// Bytes from the start of a vertex to its position or a unit's coordinates.
const void* attributeOffset(int floats) {
  // The buffer is bound while drawing, so the pointer argument is a byte offset into it: 2 floats
  // gives 8.
  return reinterpret_cast<const void*>(std::uintptr_t(floats) * sizeof(float));
}

}  // namespace

GLMesh::~GLMesh() { release(); }

// Zeroing indexCount_ makes built() false until the next successful build.
void GLMesh::release() {
  if (vertexBuffer_) deleteGLObject(group_, GLObjectKind::Buffer, vertexBuffer_);
  if (indexBuffer_) deleteGLObject(group_, GLObjectKind::Buffer, indexBuffer_);
  vertexBuffer_ = indexBuffer_ = 0;
  indexCount_ = 0;
}

// An empty list counts as consistent, because front() is reached only inside the loop.
bool GLMesh::consistent(const std::vector<GLPassEntry>& entries) {
  for (const GLPassEntry& e : entries) {
    if (e.inputs.size() != entries.front().inputs.size()) return false;
    for (std::size_t j = 0; j < e.inputs.size(); ++j)
      if (e.inputs[j].texture != entries.front().inputs[j].texture) return false;
  }
  return true;
}

void GLMesh::build(const std::vector<GLPassEntry>& entries, int gu, int gv, float targetWidth, float targetHeight,
                   Space space) {
  release();
  // The grid divides by gu - 1 and gv - 1, so each needs at least 2; on any rejected input the
  // mesh stays unbuilt.
  if (entries.empty() || gu < 2 || gv < 2 || targetWidth <= 0 || targetHeight <= 0) return;
  // The unit count comes from the first entry, and every entry's vertices are laid out with this
  // stride.
  units_ = int(entries.front().inputs.size());
  // For example, 2 units give 6 floats per vertex: x, y, s0, t0, s1, t1.
  const int floatsPerVertex = 2 + 2 * units_;
  std::vector<float> vertices;
  std::vector<GLuint> indices;
  vertices.reserve(entries.size() * std::size_t(gu * gv * floatsPerVertex));
  indices.reserve(entries.size() * std::size_t((gu - 1) * (gv - 1) * 4));
  GLuint base = 0;
  for (const GLPassEntry& e : entries) {
    // With no inputs, the rectangle spans the whole target, so positions run from 0 to 1.
    const ImageRegion r0 = e.inputs.empty() ? ImageRegion{0, 0, int(targetWidth), int(targetHeight)}
                                            : e.inputs.front().rect;
    for (int i = 0; i < gv; ++i) {
      for (int k = 0; k < gu; ++k) {
        const float u = float(k) / float(gu - 1);
        const float v = float(i) / float(gv - 1);
        // For example, a region 512 wide in a 1024-wide target gives x from 0 to 0.5 before any
        // mapping.
        float x = float(r0.width) / targetWidth * u;
        float y = float(r0.height) / targetHeight * v;
        if (e.mapping) std::tie(x, y) = e.mapping(x, y);
        if (space == Space::Clip) {
          vertices.push_back(2 * x - 1);
          // Clip space flips y, so y = 0 lands at the top edge (+1) and y = 1 at the bottom edge
          // (-1).
          vertices.push_back(2 * (1 - y) - 1);
        } else {
          vertices.push_back(x);
          vertices.push_back(y);
        }
        for (const GLPassInput& in : e.inputs) {
          // A missing or zero-sized texture divides by 1, which leaves the coordinates in texels.
          const float tw = in.texture && in.texture->width() > 0 ? float(in.texture->width()) : 1.0f;
          const float th = in.texture && in.texture->height() > 0 ? float(in.texture->height()) : 1.0f;
          // For example, rect x 100 and width 200 in a 400-texel texture give s from 0.25 at u = 0
          // to 0.75 at u = 1.
          vertices.push_back((float(in.rect.x) + u * float(in.rect.width)) / tw);
          vertices.push_back((float(in.rect.y) + v * float(in.rect.height)) / th);
        }
      }
    }
    for (int i = 1; i < gv; ++i) {
      for (int k = 1; k < gu; ++k) {
        // The four corners of cell (k, i) in order around it: top-left, top-right, bottom-right,
        // bottom-left in grid terms.
        indices.push_back(base + GLuint((i - 1) * gu + (k - 1)));
        indices.push_back(base + GLuint((i - 1) * gu + k));
        indices.push_back(base + GLuint(i * gu + k));
        indices.push_back(base + GLuint(i * gu + (k - 1)));
      }
    }
    // Offsets the next entry's indices past this entry's vertices in the shared buffer.
    base += GLuint(gu * gv);
  }
  // The group is taken while the context that creates the buffers is current, so release deletes
  // the buffers in the group that holds them.
  group_ = currentGLShareGroupKey();
  glGenBuffers(1, &vertexBuffer_);
  glGenBuffers(1, &indexBuffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  indexCount_ = int(indices.size());
}

void GLMesh::draw(const std::vector<GLPassInput>& units, bool linear, bool fixedFunction) const {
  if (!built()) return;
  // Units passed beyond those built are ignored, and built units that get no input have their
  // coordinate arrays left disabled.
  const int n = std::min(units_, int(units.size()));
  // The stride follows the built layout (units_), not n, because every vertex holds all built
  // units.
  const GLsizei stride = GLsizei((2 + 2 * units_) * sizeof(float));
  glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, stride, attributeOffset(0));
  const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
  for (int j = 0; j < n; ++j) {
    const GLTextureImageRef& t = units[std::size_t(j)].texture;
    glActiveTexture(GLenum(GL_TEXTURE0 + j));
    // A null texture or a negative name binds 0 on that unit.
    glBindTexture(GL_TEXTURE_2D, t && t->name() >= 0 ? GLuint(t->name()) : 0);
    // These parameters are stored on the texture object itself, so they remain on it after this
    // draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
    // Only unit 0 is enabled for the fixed pipeline, and REPLACE makes the texel colour replace
    // the vertex colour.
    if (fixedFunction && j == 0) {
      glEnable(GL_TEXTURE_2D);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    }
    // The client-active unit, which is separate from the active texture unit, selects which unit's
    // coordinate array the pointer below sets.
    glClientActiveTexture(GLenum(GL_TEXTURE0 + j));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, stride, attributeOffset(2 + 2 * j));
  }
  // A null index pointer means offset 0 in the bound element buffer.
  glDrawElements(GL_QUADS, indexCount_, GL_UNSIGNED_INT, nullptr);
  // Walking the units backwards leaves unit 0 both active and client-active when the loop ends.
  for (int j = n - 1; j >= 0; --j) {
    glClientActiveTexture(GLenum(GL_TEXTURE0 + j));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glActiveTexture(GLenum(GL_TEXTURE0 + j));
    if (fixedFunction && j == 0) glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}
