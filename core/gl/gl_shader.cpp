/*
 * Compiles one shader at construction and records the share group current then, so the destructor
 * can pass the object to deleteGLObject for that group. Without a ready scope both id and group
 * stay 0 and the destructor does nothing.
 */
#include "core/gl/gl_shader.h"

#include <GL/glew.h>

#include <utility>
#include <vector>

#include "core/gl/gl_hooks.h"
#include "core/gl/gl_log.h"

GLShader::GLShader(GLShaderKind kind, std::string name, std::string source)
    : kind_(kind), name_(std::move(name)), source_(std::move(source)) {
  GLScope scope;
  if (!scope.ready()) return;
  group_ = currentGLShareGroupKey();
  id_ = glCreateShader(kind_ == GLShaderKind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
  const char* text = source_.c_str();
  const GLint length = GLint(source_.size());
  glShaderSource(id_, 1, &text, &length);
  glCompileShader(id_);
  GLint status = GL_FALSE;
  glGetShaderiv(id_, GL_COMPILE_STATUS, &status);
  compiled_ = status == GL_TRUE;
  if (compiled_) return;
  LUMARO_WARNING(lcGl) << "Shader compile failure: " << name_ << ":";
  GLint logLength = 0;
  glGetShaderiv(id_, GL_INFO_LOG_LENGTH, &logLength);
  // The length counts the terminating zero, so 1 or less means an empty log; the buffer keeps one
  // extra zero byte.
  if (logLength > 1) {
    std::vector<char> log(std::size_t(logLength) + 1, '\0');
    glGetShaderInfoLog(id_, logLength, nullptr, log.data());
    LUMARO_WARNING(lcGl) << log.data();
  }
}

GLShader::~GLShader() {
  if (id_) deleteGLObject(group_, GLObjectKind::Shader, id_);
}
