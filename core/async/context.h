#pragma once
// Execution contexts: named scopes (one per screen) telling producers whether
// their screen is on display. Main thread only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/async/value_future.h"

class ContextDtorDispatch {
 public:
  virtual ~ContextDtorDispatch() = default;
  virtual void run() = 0;
};

template <class F>
class ContextDtorDispatch_ : public ContextDtorDispatch {
 public:
  explicit ContextDtorDispatch_(F f) : f_(std::move(f)) {}
  void run() override { f_(); }

 private:
  F f_;
};

class ExecutionContext {
 public:
  explicit ExecutionContext(std::string fullName);
  ~ExecutionContext();
  ExecutionContext(const ExecutionContext&) = delete;
  ExecutionContext& operator=(const ExecutionContext&) = delete;

  const std::string& name() const { return name_; }
  Future_<bool> enabled() const { return enabled_; }
  void enable();
  void disable();
  void addCleanup(std::unique_ptr<ContextDtorDispatch> d) { cleanups_.push_back(std::move(d)); }

 private:
  friend class ContextRef;
  int refs_ = 1;
  std::string name_;
  std::vector<std::unique_ptr<ContextDtorDispatch>> cleanups_;
  ValueFuture_<bool> enabled_;
};

// Handle to a context; counted handles own a reference, borrowed ones none.
class ContextRef {
 public:
  ContextRef() = default;
  // Takes over the creator's reference.
  static ContextRef adopt(ExecutionContext* c) { ContextRef r; r.c_ = c; return r; }
  static ContextRef borrow(ExecutionContext* c) { ContextRef r; r.c_ = c; r.borrowed_ = true; return r; }
  ContextRef(const ContextRef& o) : c_(o.c_), borrowed_(o.borrowed_) { if (c_ && !borrowed_) ++c_->refs_; }
  ContextRef(ContextRef&& o) noexcept : c_(o.c_), borrowed_(o.borrowed_) { o.c_ = nullptr; }
  ContextRef& operator=(ContextRef o) noexcept {
    std::swap(c_, o.c_);
    std::swap(borrowed_, o.borrowed_);
    return *this;
  }
  ~ContextRef();

  ExecutionContext* get() const { return c_; }
  ExecutionContext* operator->() const { return c_; }
  explicit operator bool() const { return c_ != nullptr; }
  bool operator==(const ContextRef& o) const { return c_ == o.c_; }

 private:
  ExecutionContext* c_ = nullptr;
  bool borrowed_ = false;
};

// A new context named `name` below the current one ("outer:name").
ContextRef createContext(const std::string& name);
ContextRef currentContext();
void pushContext(const ContextRef& c);
void popContext();
// The current context's enabled flag, or an always-true future without one.
Future_<bool> contextEnabled();
// Registers a cleanup run when the current context dies; none without one.
void onContextDestroyed(std::unique_ptr<ContextDtorDispatch> d);

// Pushes a context for the lifetime of the guard.
class ContextScope {
 public:
  explicit ContextScope(const ContextRef& c) { pushContext(c); }
  ~ContextScope() { popContext(); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
};
