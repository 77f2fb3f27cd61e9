#pragma once
// A process-wide map from key to factory, guarded by its own mutex.
// Internal to the converter registries.

#include <map>
#include <memory>

#include "core/async/mutex.h"

template <class Key, class Factory>
class FactoryRegistry_ {
 public:
  // A later factory for the same key replaces the earlier one.
  void add(const Key& key, Factory* factory) {
    MutexLocker lock(mutex_);
    factories_[key] = factory;
  }
  // Removes the entry only while it still names this factory.
  void remove(const Key& key, Factory* factory) {
    MutexLocker lock(mutex_);
    auto it = factories_.find(key);
    if (it != factories_.end() && it->second == factory) factories_.erase(it);
  }
  // A new product of the factory registered for exactly this key, or null.
  auto create(const Key& key) -> decltype(std::declval<Factory&>().create()) {
    MutexLocker lock(mutex_);
    auto it = factories_.find(key);
    if (it == factories_.end()) return nullptr;
    return it->second->create();
  }

 private:
  Mutex mutex_;
  std::map<Key, Factory*> factories_ LUMARO_GUARDED_BY(mutex_);
};
