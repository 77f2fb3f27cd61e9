#pragma once
// The process-wide stack of scalar storage handlers; the last one is current.
// Main thread only.

#include <memory>

#include "qt/settings/scalar_storage_handler.h"

// The current handler; with an empty stack a QSettingsHandler is created and
// pushed first.
std::shared_ptr<ScalarStorageHandler> currentStorageHandler();
void pushStorageHandler(std::shared_ptr<ScalarStorageHandler> handler);
// Does nothing on an empty stack.
void popStorageHandler();

// Makes `handler` current for the lifetime of the guard.
class StorageHandlerScope {
 public:
  explicit StorageHandlerScope(std::shared_ptr<ScalarStorageHandler> handler) {
    pushStorageHandler(std::move(handler));
  }
  ~StorageHandlerScope() { popStorageHandler(); }
  StorageHandlerScope(const StorageHandlerScope&) = delete;
  StorageHandlerScope& operator=(const StorageHandlerScope&) = delete;
};
