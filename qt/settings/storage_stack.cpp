/*
 * Keeps the handler stack in a function-local static, so it is built on first use. The current
 * handler is its last entry, and an empty stack first gets a QSettings-backed one pushed.
 */
#include "qt/settings/storage_stack.h"

#include <vector>

#include "qt/settings/qsettings_handler.h"

namespace {
std::vector<std::shared_ptr<ScalarStorageHandler>>& stack() {
  static std::vector<std::shared_ptr<ScalarStorageHandler>> s;
  return s;
}
}  // namespace

std::shared_ptr<ScalarStorageHandler> currentStorageHandler() {
  auto& s = stack();
  if (s.empty()) s.push_back(std::make_shared<QSettingsHandler>());
  return s.back();
}

void pushStorageHandler(std::shared_ptr<ScalarStorageHandler> handler) { stack().push_back(std::move(handler)); }

void popStorageHandler() {
  auto& s = stack();
  if (!s.empty()) s.pop_back();
}
