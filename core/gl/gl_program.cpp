/*
 * GLProgram holds its program object, attached shaders and uniform records in a State behind a
 * shared pointer. Uniform values are recorded by name whenever they are set and sent to GL on each
 * bind, and at once while the program is bound, so values set outside a GL scope are kept. The
 * program object is created lazily inside a ready scope and linked on first bind. State's
 * destructor deletes it through deleteGLObject in the share group that created it.
 */
#include "core/gl/gl_program.h"

#include <GL/glew.h>

#include <array>
#include <vector>

#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"
#include "core/gl/gl_objects.h"
#include "core/gl/gl_shader_registry.h"

namespace {

// The last value set for one named uniform; only the first count entries of the matching array are
// sent.
struct Uniform {
  std::string name;
  GLint location = -1;
  bool lookedUp = false;
  bool isFloat = true;
  int count = 1;
  std::array<int, 4> ints{};
  std::array<float, 4> floats{};
};

// Looks the location up on first application; a missing variable is reported
// once and the record is never applied.
void apply(GLuint program, Uniform& u) {
  // The location is looked up once, on first apply (after link when reached through bind); a
  // missing name stays -1 for good.
  if (!u.lookedUp) {
    u.lookedUp = true;
    u.location = glGetUniformLocation(program, u.name.c_str());
    if (u.location == -1) LUMARO_WARNING(lcGl) << "GLSL variable " << u.name << " not found";
  }
  if (u.location == -1) return;
  const float* f = u.floats.data();
  const int* i = u.ints.data();
  if (u.isFloat) {
    switch (u.count) {
      case 1: glUniform1f(u.location, f[0]); break;
      case 2: glUniform2f(u.location, f[0], f[1]); break;
      case 3: glUniform3f(u.location, f[0], f[1], f[2]); break;
      // Any count other than 1 to 3 is sent as four components.
      default: glUniform4f(u.location, f[0], f[1], f[2], f[3]); break;
    }
  } else {
    switch (u.count) {
      case 1: glUniform1i(u.location, i[0]); break;
      case 2: glUniform2i(u.location, i[0], i[1]); break;
      case 3: glUniform3i(u.location, i[0], i[1], i[2]); break;
      default: glUniform4i(u.location, i[0], i[1], i[2], i[3]); break;
    }
  }
}

}  // namespace

struct GLProgram::State {
  GLuint id = 0;
  GLShareGroupKey group = 0;  // where id lives
  bool linked = false;
  bool bound = false;
  std::vector<GLShaderPtr> shaders;
  std::vector<Uniform> uniforms;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    // Deletion goes to the creating group, immediately or on that group's next scope.
    if (id) deleteGLObject(group, GLObjectKind::Program, id);
  }

  // Inside a ready GL scope.
  void create() {
    // Repeated calls keep the same program and group.
    if (id) return;
    id = glCreateProgram();
    group = currentGLShareGroupKey();
  }
};

GLProgram::GLProgram() : d_(std::make_shared<State>()) {}

bool GLProgram::attach(const std::string& shaderName) {
  GLShaderPtr shader = glShaderByName(shaderName);
  if (!shader) return false;
  GLScope scope;
  // Without a ready scope the shader is found but neither attached nor kept, and true is still
  // returned.
  if (!scope.ready()) return true;
  d_->create();
  // A shader with id 0 is kept in the list but not attached.
  if (shader->id()) glAttachShader(d_->id, shader->id());
  d_->shaders.push_back(std::move(shader));
  return true;
}

void GLProgram::link() {
  if (d_->linked) return;
  GLScope scope;
  if (!scope.ready()) return;
  d_->create();
  // Marked linked before glLinkProgram runs, so a failed link is not attempted again.
  d_->linked = true;
  glLinkProgram(d_->id);
  GLint status = GL_FALSE;
  glGetProgramiv(d_->id, GL_LINK_STATUS, &status);
  if (status == GL_TRUE) return;
  LUMARO_WARNING(lcGl) << "Shader link failure:";
  GLint logLength = 0;
  glGetProgramiv(d_->id, GL_INFO_LOG_LENGTH, &logLength);
  if (logLength > 1) {
    // One extra zero byte past the reported length keeps the text terminated.
    std::vector<char> log(std::size_t(logLength) + 1, '\0');
    glGetProgramInfoLog(d_->id, logLength, nullptr, log.data());
    LUMARO_WARNING(lcGl) << log.data();
  }
}

void GLProgram::bind() {
  GLScope scope;
  if (!scope.ready()) return;
  // The first bind links; later binds return from link at once.
  link();
  glUseProgram(d_->id);
  // Every recorded uniform is sent again on each bind.
  for (Uniform& u : d_->uniforms) apply(d_->id, u);
  d_->bound = true;
}

void GLProgram::unbind() {
  GLScope scope;
  if (scope.ready()) glUseProgram(0);
  // Cleared even without a ready scope, so a later set only records the value until the next bind.
  d_->bound = false;
}

void GLProgram::set(const std::string& name, bool isFloat, int count, const float* f, const int* i) {
  Uniform* u = nullptr;
  // Names are added only when missing, so at most one record matches.
  for (Uniform& each : d_->uniforms)
    if (each.name == name) u = &each;
  if (!u) {
    d_->uniforms.emplace_back();
    u = &d_->uniforms.back();
    u->name = name;
  }
  u->isFloat = isFloat;
  u->count = count;
  // Only the array that was given is overwritten; the other keeps its earlier values.
  for (int k = 0; k < count; ++k) {
    if (f) u->floats[std::size_t(k)] = f[k];
    if (i) u->ints[std::size_t(k)] = i[k];
  }
  // While unbound, the value waits in the record for the next bind.
  if (!d_->bound) return;
  GLScope scope;
  if (scope.ready()) apply(d_->id, *u);
}

void GLProgram::setUniformFloat(const std::string& n, float x) { setFloats(n, {x}); }
void GLProgram::setUniformFloat(const std::string& n, float x, float y) { setFloats(n, {x, y}); }
void GLProgram::setUniformFloat(const std::string& n, float x, float y, float z) { setFloats(n, {x, y, z}); }
void GLProgram::setUniformFloat(const std::string& n, float x, float y, float z, float w) {
  setFloats(n, {x, y, z, w});
}
void GLProgram::setUniformInt(const std::string& n, int x) { setInts(n, {x}); }
void GLProgram::setUniformInt(const std::string& n, int x, int y) { setInts(n, {x, y}); }
void GLProgram::setUniformInt(const std::string& n, int x, int y, int z) { setInts(n, {x, y, z}); }
void GLProgram::setUniformInt(const std::string& n, int x, int y, int z, int w) { setInts(n, {x, y, z, w}); }

// The count comes from the list size: setUniformFloat(n, x, y) records a two-component float.
void GLProgram::setFloats(const std::string& n, std::initializer_list<float> v) {
  set(n, true, int(v.size()), v.begin(), nullptr);
}
void GLProgram::setInts(const std::string& n, std::initializer_list<int> v) {
  set(n, false, int(v.size()), nullptr, v.begin());
}

unsigned GLProgram::id() const { return d_->id; }
bool GLProgram::linked() const { return d_->linked; }
bool GLProgram::bound() const { return d_->bound; }
