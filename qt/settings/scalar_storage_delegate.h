#pragma once
// A delegate that persists the values it receives through the storage
// handler that was current when it was created, under one storage name.

#include <memory>
#include <string>

#include "qt/settings/delegate.h"
#include "qt/settings/scalar_storage_handler.h"

class ScalarStorageDelegateImpl : public DelegateImpl {
 public:
  // `name` is the value type served ("bool", "int" or "string").
  ScalarStorageDelegateImpl(std::string name, std::string storageName);

  const std::string& storageName() const { return storageName_; }
  const std::shared_ptr<ScalarStorageHandler>& handler() const { return handler_; }

  void notify(const void* value) override;
  void load(void* value) override;

 private:
  enum class Kind { Bool, Int, String, Other };
  Kind kind_;
  std::shared_ptr<ScalarStorageHandler> handler_;
  std::string storageName_;
};

// A storage delegate for values of type T kept under `storageName`.
template <class T>
Delegate storageDelegate(std::string storageName) {
  return Delegate(std::make_shared<ScalarStorageDelegateImpl>(delegateTypeName<T>(), std::move(storageName)));
}
