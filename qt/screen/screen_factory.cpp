/*
 * Keeps a process-wide set of ScreenFactory objects, each adding itself on construction and
 * removing itself on destruction. instantiate walks the set for factories with the requested name.
 * Around each create call it sets the name that instantiationName returns, so a Screen constructor
 * can read its own name.
 */
#include "qt/screen/screen_factory.h"

#include <set>

namespace {
// Never destroyed, like every registry filled by static objects.
std::set<ScreenFactory*>& factories() {
  static auto* s = new std::set<ScreenFactory*>;
  return *s;
}

std::string& currentInstantiationName() {
  static auto* n = new std::string;
  return *n;
}

// Keeps the instantiation name set for exactly one factory call, even when
// the screen's constructor throws.
class InstantiationScope {
 public:
  explicit InstantiationScope(const std::string& name) { currentInstantiationName() = name; }
  ~InstantiationScope() { currentInstantiationName().clear(); }
  InstantiationScope(const InstantiationScope&) = delete;
  InstantiationScope& operator=(const InstantiationScope&) = delete;
};
}  // namespace

ScreenFactory::ScreenFactory(std::string name) : name_(std::move(name)) { factories().insert(this); }

ScreenFactory::~ScreenFactory() { factories().erase(this); }

std::vector<std::string> ScreenFactory::supportedNames() {
  std::vector<std::string> names;
  for (const ScreenFactory* f : factories()) names.push_back(f->name_);
  return names;
}

Screen* ScreenFactory::instantiate(const std::string& name, QWidget* parent) {
  for (ScreenFactory* f : factories()) {
    // Several factories may share a name; a null result moves on to the next one.
    if (f->name_ != name) continue;
    Screen* s = nullptr;
    {
      InstantiationScope scope(name);
      s = f->create(parent);
    }
    if (s) return s;
  }
  return nullptr;
}

const std::string& instantiationName() { return currentInstantiationName(); }
