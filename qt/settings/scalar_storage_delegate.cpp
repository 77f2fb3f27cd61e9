/*
 * A delegate that writes each notified value to the storage handler that was current at its
 * construction, and reads saved values back from it, under storageName_. The delegate's name picks
 * the value type once. Any name other than "bool", "int" or "string" makes both calls do nothing.
 */
#include "qt/settings/scalar_storage_delegate.h"

#include <utility>

#include "qt/settings/storage_stack.h"

ScalarStorageDelegateImpl::ScalarStorageDelegateImpl(std::string name, std::string storageName)
    : DelegateImpl(std::move(name)), handler_(currentStorageHandler()), storageName_(std::move(storageName)) {
  const std::string& n = this->name();
  // For example, the name "int" gives Kind::Int, and an unlisted name gives Kind::Other.
  kind_ = n == delegateTypeName<bool>()          ? Kind::Bool
          : n == delegateTypeName<int>()         ? Kind::Int
          : n == delegateTypeName<std::string>() ? Kind::String
                                                 : Kind::Other;
}

void ScalarStorageDelegateImpl::notify(const void* value) {
  switch (kind_) {
    // These casts rely on bindings passing only values of the type named by the delegate.
    case Kind::Bool: handler_->storeBool(storageName_, *static_cast<const bool*>(value)); break;
    case Kind::Int: handler_->storeInt(storageName_, *static_cast<const int*>(value)); break;
    case Kind::String: handler_->storeString(storageName_, *static_cast<const std::string*>(value)); break;
    case Kind::Other: break;
  }
}

void ScalarStorageDelegateImpl::load(void* value) {
  switch (kind_) {
    // The handler's found/absent result is ignored, so an absent key leaves *value as it was.
    case Kind::Bool: handler_->loadBool(storageName_, *static_cast<bool*>(value)); break;
    case Kind::Int: handler_->loadInt(storageName_, *static_cast<int*>(value)); break;
    case Kind::String: handler_->loadString(storageName_, *static_cast<std::string*>(value)); break;
    case Kind::Other: break;
  }
}
