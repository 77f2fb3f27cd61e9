#pragma once
// The registry of named shader sources. Every shader of the catalogue is
// registered by a static object before main; the text is embedded at build
// time, and a readable file at the shader's source path (its place in the
// development tree) replaces it at the first compile, so shaders can be
// edited without rebuilding.

#include <string>
#include <vector>

#include "core/gl/gl_shader.h"

// Adds (or replaces) the entry `name`. Before threads start.
void registerGLShaderSource(GLShaderKind kind, const std::string& name, const std::string& source,
                            const std::string& sourcePath);

// The compiled shader `name` for the share group of the calling thread's GL
// scope, compiling it on the group's first request; null for an unknown
// name. Each share group compiles its own: shader objects die with their
// group, and a later canvas may start a new one. Without a GL context the
// shader is returned uncompiled (id 0) and nothing is kept.
GLShaderPtr glShaderByName(const std::string& name);

// The registered names in registry order.
std::vector<std::string> glShaderNames();

// The source path recorded for `name` (empty for an unknown name).
std::string glShaderSourcePath(const std::string& name);

struct GLShaderSourceRegistration {
  GLShaderSourceRegistration(GLShaderKind kind, const char* name, const char* source, const char* sourcePath) {
    registerGLShaderSource(kind, name, source, sourcePath);
  }
};
