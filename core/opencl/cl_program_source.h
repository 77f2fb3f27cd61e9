#pragma once
// The registry of named OpenCL program sources, filled by static objects
// before main; the texts are embedded at build time ("color.cl").

#include <string>
#include <vector>

struct CLProgramSource {
  std::string name;
  std::string source;
  std::string sourcePath;  // the file in the development tree it was made from
};

// Adds (or replaces) the entry `name`. Before threads start.
void registerCLProgramSource(const std::string& name, const std::string& source, const std::string& sourcePath);
// The entry `name`, or null. Entries live until exit.
const CLProgramSource* clProgramSource(const std::string& name);
// The registered names, in byte order.
std::vector<std::string> clProgramSourceNames();

struct CLProgramSourceRegistration {
  CLProgramSourceRegistration(const char* name, const char* source, const char* sourcePath) {
    registerCLProgramSource(name, source, sourcePath);
  }
};
