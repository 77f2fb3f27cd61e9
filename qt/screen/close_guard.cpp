#include "qt/screen/close_guard.h"

#include <map>

namespace {

std::map<std::string, CloseGuard>& guards() {
  static std::map<std::string, CloseGuard> g;
  return g;
}

}  // namespace

void setCloseGuard(const std::string& name, CloseGuard guard) {
  if (guard)
    guards()[name] = std::move(guard);
  else
    guards().erase(name);
}

bool closeGuardsAllow(QWidget* window, bool ask) {
  // A copy: a guard may run a modal loop in which guards change.
  const std::map<std::string, CloseGuard> now = guards();
  for (const auto& g : now)
    if (!g.second(window, ask)) return false;
  return true;
}
