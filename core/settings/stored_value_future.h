#pragma once
// The one shared future of a settings key, per value type. Every
// settings-backed future of the key follows it; it lives as long as any of
// them and is found through the registry of its type while it lives.

#include <map>
#include <string>
#include <utility>

#include "core/async/future.h"

template <class T>
class StoredValueFutureInternalImpl : public FutureImpl {
 public:
  using Registry = std::map<std::string, StoredValueFutureInternalImpl*>;

  StoredValueFutureInternalImpl(std::string key, T value) : key_(std::move(key)), value_(std::move(value)) {
    registry()[key_] = this;
  }
  ~StoredValueFutureInternalImpl() override { registry().erase(key_); }

  // The live stored future of `key`, or null.
  static StoredValueFutureInternalImpl* find(const std::string& key) {
    auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second;
  }

  void activate() override { notifyListeners(this); }
  bool isReady() const override { return true; }
  void* value() override { return &value_; }

  const std::string& key() const { return key_; }
  const T& get() const { return value_; }
  void set(const T& v) { value_ = v; }

 private:
  // Defined in settings_future.cpp for the types served.
  static Registry& registry();

  std::string key_;
  T value_;
};
