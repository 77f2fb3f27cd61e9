/*
 * Keeps the main thread's stack of current execution contexts and their reference counts.
 * createContext names a child after the top, ContextScope pushes and pops it, and producers read
 * the top's enabled flag or register cleanups on it.
 */
#include "core/async/context.h"

#include "core/async/log.h"

namespace {
std::vector<ContextRef>& stack() {
  // Counted handles, so a pushed context lives at least until popped.
  static std::vector<ContextRef> s;
  return s;
}
}  // namespace

ExecutionContext::ExecutionContext(std::string fullName)
    : name_(std::move(fullName)), enabled_(makeValueFuture<bool>()) {
  // A new context starts disabled.
  enabled_.set(false);
}

ExecutionContext::~ExecutionContext() {
  // Cleanups run while enabled_ is still held.
  for (auto& c : cleanups_) c->run();
  enabled_.clear();
  cleanups_.clear();
}

void ExecutionContext::enable() {
  LUMARO_INFO(lcAsync) << "context: " << name_ << " enable";
  enabled_.post(true);
}

void ExecutionContext::disable() {
  LUMARO_INFO(lcAsync) << "context: " << name_ << " disable";
  enabled_.post(false);
}

ContextRef::~ContextRef() {
  if (c_ && !borrowed_ && --c_->refs_ == 0) delete c_;
}

ContextRef currentContext() {
  auto& s = stack();
  return s.empty() ? ContextRef() : s.back();
}

ContextRef createContext(const std::string& name) {
  ContextRef cur = currentContext();
  return ContextRef::adopt(new ExecutionContext(cur ? cur->name() + ":" + name : name));
}

void pushContext(const ContextRef& c) { stack().push_back(c); }

void popContext() {
  auto& s = stack();
  if (!s.empty()) s.pop_back();
}

Future_<bool> contextEnabled() {
  ContextRef cur = currentContext();
  if (cur) return cur->enabled();
  static Future_<bool>* always = new Future_<bool>(makeValueFuture<bool>(true));
  return *always;
}

void onContextDestroyed(std::unique_ptr<ContextDtorDispatch> d) {
  ContextRef cur = currentContext();
  // Without a current context, `d` is destroyed here unrun.
  if (cur) cur->addCleanup(std::move(d));
}
