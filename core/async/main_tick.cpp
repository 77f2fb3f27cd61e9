/*
 * Hooks sit in a multimap keyed by stage number, so each step runs them after coreTick by
 * ascending stage, equal stages in registration order.
 */
#include "core/async/main_tick.h"

#include <map>

#include "core/async/scheduler.h"

namespace {
std::multimap<int, std::function<void()>>& hooks() {
  static std::multimap<int, std::function<void()>> h;
  return h;
}
}  // namespace

void addTickHook(TickStage stage, std::function<void()> hook) {
  hooks().emplace(static_cast<int>(stage), std::move(hook));
}

void runMainTick() {
  coreTick();
  for (auto& h : hooks()) h.second();
}
