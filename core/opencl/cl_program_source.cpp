/*
 * Keeps program sources in a map keyed by name, so names come back sorted by byte value.
 * Registration replaces any earlier entry under the same name.
 */
#include "core/opencl/cl_program_source.h"

#include <map>

namespace {

// Never destroyed, so entries outlive every static user.
std::map<std::string, CLProgramSource>& registry() {
  // A function-local static is created on first use, so registrations from other files work
  // whatever their static initialisation order.
  static auto* r = new std::map<std::string, CLProgramSource>;
  return *r;
}

}  // namespace

void registerCLProgramSource(const std::string& name, const std::string& source, const std::string& sourcePath) {
  registry()[name] = CLProgramSource{name, source, sourcePath};
}

const CLProgramSource* clProgramSource(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : &it->second;
}

std::vector<std::string> clProgramSourceNames() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : registry()) names.push_back(name);
  return names;
}
