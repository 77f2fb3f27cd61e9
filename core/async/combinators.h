#pragma once
// Generic future combinators.

#include <map>
#include <utility>

#include "core/async/function_future.h"

// Presents a value that a device provides through its interface I.
// `D` is the value type of the device future; `lookup(const D&)` returns the
// device's implementation of I or null (no device, or no such interface);
// `fetch(I&)` returns the Future_<T> the interface offers.
template <class I, class T, class F, class D, class L>
class FetchProxyFutureImpl : public FutureImpl {
 public:
  FetchProxyFutureImpl(Future_<D> device, F fetch, L lookup)
      : device_(std::move(device)), fetch_(std::move(fetch)), lookup_(std::move(lookup)) {
    deviceWatch_ = functionFuture({device_}, [this]() { refetch(); });
  }
  ~FetchProxyFutureImpl() override {
    // The watchers call back into this object; drop them first.
    innerWatch_.clear();
    deviceWatch_.clear();
  }

  bool isReady() const override { return inner_ && inner_.isReady(); }
  void* value() override { return inner_ ? inner_->value() : nullptr; }

 private:
  void refetch() {
    if (!device_.isReady()) return;
    I* iface = lookup_(device_.value());
    if (iface) {
      inner_ = fetch_(*iface);
      innerWatch_ = functionFuture({inner_}, [this]() { notifyListeners(this); }, false);
      notifyListeners(this);
    } else {
      innerWatch_.clear();
      inner_.clear();
    }
  }

  Future_<D> device_;
  F fetch_;
  L lookup_;
  Future_<T> inner_;
  Future_<void> innerWatch_;
  Future_<void> deviceWatch_;
};

template <class I, class T, class D, class F, class L>
Future_<T> makeFetchProxy(Future_<D> device, F fetch, L lookup) {
  return Future_<T>::adopt(new FetchProxyFutureImpl<I, T, F, D, L>(std::move(device), std::move(fetch),
                                                                   std::move(lookup)));
}

// Presents the value of the first (smallest-key) entry of a map of futures.
template <class K, class V>
class FutureMapFirstImpl_ : public FutureImpl {
 public:
  using Map = std::map<K, Future_<V>>;
  explicit FutureMapFirstImpl_(Future_<Map> map) : map_(std::move(map)) {
    mapWatch_ = functionFuture({map_}, [this]() { remap(); });
  }
  ~FutureMapFirstImpl_() override {
    innerWatch_.clear();
    mapWatch_.clear();
  }

  bool isReady() const override { return ready_; }
  void* value() override { return &value_; }

 private:
  void remap() {
    innerWatch_.clear();
    inner_.clear();
    if (!map_.isReady() || map_.value().empty()) return;
    inner_ = map_.value().begin()->second;
    if (!inner_) return;
    if (inner_.isReady()) {
      value_ = inner_.value();
      ready_ = true;
    }
    innerWatch_ = functionFuture({inner_}, [this]() {
      if (!inner_.isReady()) return;
      value_ = inner_.value();
      ready_ = true;
      notifyListeners(this);
    }, false);
  }

  Future_<Map> map_;
  Future_<V> inner_;
  V value_{};
  Future_<void> innerWatch_;
  Future_<void> mapWatch_;
};

template <class K, class V>
Future_<V> makeFutureMapFirst(Future_<std::map<K, Future_<V>>> map) {
  return Future_<V>::adopt(new FutureMapFirstImpl_<K, V>(std::move(map)));
}
