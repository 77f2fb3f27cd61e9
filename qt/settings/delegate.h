#pragma once
// Named delegates that bindings hand every user change to. A delegate's name
// is the value type it serves (delegateTypeName<T>()); a binding passes a
// value only to the delegates named for its type, so the type-erased
// pointers below always point at that type.

#include <memory>
#include <string>
#include <utility>
#include <vector>

class DelegateImpl {
 public:
  explicit DelegateImpl(std::string name) : name_(std::move(name)) {}
  virtual ~DelegateImpl() = default;
  DelegateImpl(const DelegateImpl&) = delete;
  DelegateImpl& operator=(const DelegateImpl&) = delete;

  const std::string& name() const { return name_; }
  // Receives a changed value of the named type.
  virtual void notify(const void* value) { (void)value; }
  // Overwrites *value with a kept one of the named type, if there is one.
  virtual void load(void* value) { (void)value; }

 private:
  std::string name_;
};

// Shared handle to a delegate; equal when both refer to the same one.
class Delegate {
 public:
  Delegate() = default;
  explicit Delegate(std::shared_ptr<DelegateImpl> impl) : impl_(std::move(impl)) {}
  DelegateImpl* get() const { return impl_.get(); }
  DelegateImpl* operator->() const { return impl_.get(); }
  explicit operator bool() const { return impl_ != nullptr; }
  bool operator==(const Delegate& o) const { return impl_ == o.impl_; }
  bool operator!=(const Delegate& o) const { return impl_ != o.impl_; }

 private:
  std::shared_ptr<DelegateImpl> impl_;
};

using Delegates = std::vector<Delegate>;

// The delegate name of a value type: "bool", "int" and "string".
template <class T>
const char* delegateTypeName();
template <> inline const char* delegateTypeName<bool>() { return "bool"; }
template <> inline const char* delegateTypeName<int>() { return "int"; }
template <> inline const char* delegateTypeName<std::string>() { return "string"; }
