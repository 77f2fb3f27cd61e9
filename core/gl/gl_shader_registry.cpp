#include "core/gl/gl_shader_registry.h"

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "core/async/mutex.h"
#include "core/gl/gl_hooks.h"

namespace {

struct Entry {
  GLShaderKind kind;
  std::string source;
  std::string sourcePath;
  std::map<GLShareGroupKey, GLShaderPtr> compiled;  // one per live share group
};

struct Registry {
  Mutex mutex;  // compiles run on the GL threads
  std::map<std::string, Entry> entries LUMARO_GUARDED_BY(mutex);
};

// Never destroyed: shaders must not outlive their GL context at exit.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// Lets go of the shaders of share groups that are gone: their objects died
// with the group, so releasing them deletes nothing.
void dropDeadGroups(Registry& r) LUMARO_REQUIRES(r.mutex) {
  for (auto& [name, entry] : r.entries)
    for (auto it = entry.compiled.begin(); it != entry.compiled.end();)
      it = glShareGroupGone(it->first) ? entry.compiled.erase(it) : std::next(it);
}

// The whole file, or false when it cannot be opened or read completely.
bool readFile(const std::string& path, std::string& out) {
  if (path.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  out = text.str();
  return true;
}

}  // namespace

void registerGLShaderSource(GLShaderKind kind, const std::string& name, const std::string& source,
                            const std::string& sourcePath) {
  Registry& r = registry();
  MutexLocker lock(r.mutex);
  r.entries[name] = Entry{kind, source, sourcePath, {}};
}

GLShaderPtr glShaderByName(const std::string& name) {
  GLScope scope;  // the group to compile for; nested in the caller's scope
  const GLShareGroupKey group = scope.ready() ? currentGLShareGroupKey() : 0;
  Registry& r = registry();
  MutexLocker lock(r.mutex);
  dropDeadGroups(r);
  auto it = r.entries.find(name);
  if (it == r.entries.end()) return nullptr;
  Entry& e = it->second;
  auto cached = e.compiled.find(group);
  if (cached != e.compiled.end()) return cached->second;
  std::string text = e.source;
  readFile(e.sourcePath, text);
  auto shader = std::make_shared<GLShader>(e.kind, name, std::move(text));
  // Without a GL context nothing was compiled: try again at the next request.
  if (shader->id()) e.compiled[shader->group()] = shader;
  return shader;
}

std::vector<std::string> glShaderNames() {
  Registry& r = registry();
  MutexLocker lock(r.mutex);
  std::vector<std::string> names;
  for (const auto& [name, entry] : r.entries) names.push_back(name);
  return names;
}

std::string glShaderSourcePath(const std::string& name) {
  Registry& r = registry();
  MutexLocker lock(r.mutex);
  auto it = r.entries.find(name);
  return it == r.entries.end() ? std::string() : it->second.sourcePath;
}
