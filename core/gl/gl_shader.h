#pragma once
// A compiled GL shader object, shared by its registry entry and by every
// program it is attached to. Compiled on the thread that first asks for it;
// it belongs to that thread's share group and is usable only there.

#include <memory>
#include <string>

#include "core/gl/gl_objects.h"

enum class GLShaderKind { Fragment = 0, Vertex = 1 };

class GLShader {
 public:
  // Compiles `source` inside a GL scope. A compile failure is reported as
  // "Shader compile failure: <name>:" and the info log; the object is kept.
  GLShader(GLShaderKind kind, std::string name, std::string source);
  ~GLShader();
  GLShader(const GLShader&) = delete;
  GLShader& operator=(const GLShader&) = delete;

  GLShaderKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // The text that was compiled.
  const std::string& source() const { return source_; }
  // The GL shader object; 0 when no GL context was available.
  unsigned id() const { return id_; }
  // The share group the object lives in; 0 when no GL context was available.
  GLShareGroupKey group() const { return group_; }
  bool compiled() const { return compiled_; }

 private:
  GLShaderKind kind_;
  std::string name_;
  std::string source_;
  unsigned id_ = 0;
  GLShareGroupKey group_ = 0;
  bool compiled_ = false;
};

using GLShaderPtr = std::shared_ptr<GLShader>;
