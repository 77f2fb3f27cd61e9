#pragma once
// A shader program with cached uniforms: a counted handle (copies share one
// program). Created, attached and linked once, then reused for every frame.
// Uniforms set while the program is not bound are kept and applied at the
// next bind; a uniform the program does not have is reported once
// ("GLSL variable <name> not found") and never applied. The program and its
// shaders belong to the share group current at the first attach. GL threads
// only.

#include <initializer_list>
#include <memory>
#include <string>

class GLProgram {
 public:
  GLProgram();

  // Attaches the registered shader `name`, compiling it if needed; creates
  // the GL program on first use. False for an unknown name.
  bool attach(const std::string& shaderName);
  // Links once; later calls do nothing. A failure is reported as
  // "Shader link failure:" and the info log, and counts as linked.
  void link();
  // Links if needed, uses the program and applies every stored uniform.
  void bind();
  // Uses program 0.
  void unbind();

  void setUniformFloat(const std::string& name, float x);
  void setUniformFloat(const std::string& name, float x, float y);
  void setUniformFloat(const std::string& name, float x, float y, float z);
  void setUniformFloat(const std::string& name, float x, float y, float z, float w);
  // Integers, also for samplers (the texture unit).
  void setUniformInt(const std::string& name, int x);
  void setUniformInt(const std::string& name, int x, int y);
  void setUniformInt(const std::string& name, int x, int y, int z);
  void setUniformInt(const std::string& name, int x, int y, int z, int w);

  // The GL program object (0 before the first attach).
  unsigned id() const;
  bool linked() const;
  bool bound() const;
  bool operator==(const GLProgram& o) const { return d_ == o.d_; }

  struct State;

 private:
  void setFloats(const std::string& name, std::initializer_list<float> values);
  void setInts(const std::string& name, std::initializer_list<int> values);
  void set(const std::string& name, bool isFloat, int count, const float* f, const int* i);

  std::shared_ptr<State> d_;
};
