/*
 * Registers named initialisers in a name-keyed map at construction and runs them depth first. run
 * marks a call done, runs its dependencies, runs its init, and appends the call to runList. runAll
 * resets every done flag and runs every name. runFinalisers walks runList backwards, so a
 * finaliser runs before those of its dependencies, and runOrder reports the same list.
 */
#include "qt/screen/screen_init_call.h"

#include <map>

#include "qt/screen/screen_log.h"

namespace {
// Never destroyed: static ScreenInitCall objects of other libraries may
// unregister after this file's statics are gone.
std::map<std::string, ScreenInitCall*>& registry() {
  static auto* r = new std::map<std::string, ScreenInitCall*>;
  return *r;
}

std::vector<ScreenInitCall*>& runList() {
  static auto* l = new std::vector<ScreenInitCall*>;
  return *l;
}
}  // namespace

ScreenInitCall::ScreenInitCall(std::string name, Func init, Func deinit,
                               std::initializer_list<std::string> dependencies)
    : name_(std::move(name)), init_(init), deinit_(deinit) {
  for (const std::string& d : dependencies)
    if (!d.empty()) dependencies_.push_back(d);
  // A duplicate name keeps the first registration. The later object stays out of the map, and its
  // destructor leaves the first entry alone.
  if (!registry().emplace(name_, this).second)
    LUMARO_WARNING(lcScreen) << "ScreenInitCall: " << name_ << " registered multiple times";
}

ScreenInitCall::~ScreenInitCall() {
  auto it = registry().find(name_);
  if (it != registry().end() && it->second == this) registry().erase(it);
  auto& order = runList();
  // Erases every occurrence, so a destroyed call is not finalised.
  for (auto i = order.begin(); i != order.end();)
    i = *i == this ? order.erase(i) : i + 1;
}

void ScreenInitCall::run(const std::string& name, QMainWindow* window) {
  auto it = registry().find(name);
  if (it == registry().end()) {
    LUMARO_WARNING(lcScreen) << "ScreenInitCall: undefined call " << name << " named as dependency";
    return;
  }
  ScreenInitCall* call = it->second;
  if (call->done_) return;
  // Marked before the dependencies run so that a cycle ends instead of recursing.
  call->done_ = true;
  // In a cycle a to b to a, the second visit to a returns at once, so b's init runs before a's.
  for (const std::string& dep : call->dependencies_) run(dep, window);
  if (call->init_) call->init_(window);
  runList().push_back(call);
}

void ScreenInitCall::runAll(QMainWindow* window) {
  runList().clear();
  for (auto& entry : registry()) entry.second->done_ = false;
  // Copy the names: an initialiser may register further calls.
  std::vector<std::string> names;
  for (auto& entry : registry()) names.push_back(entry.first);
  for (const std::string& n : names) run(n, window);
}

void ScreenInitCall::runFinalisers(QMainWindow* window) {
  // A copy, because a finaliser may destroy a call whose destructor erases it from runList.
  const std::vector<ScreenInitCall*> order = runList();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->deinit_) (*it)->deinit_(window);
}

std::vector<std::string> ScreenInitCall::runOrder() {
  std::vector<std::string> names;
  for (const ScreenInitCall* c : runList()) names.push_back(c->name_);
  return names;
}
