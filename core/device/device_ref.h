#pragma once
// Counted handle to a DeviceImpl (intrusive, main thread only), and a weak
// one for those that must not keep a device open: the driver's device list,
// and whatever the device itself owns (its interfaces and their programs).
// A device nobody counts closes, stops streaming and goes.

#include <memory>
#include <utility>

class DeviceImpl;

class DeviceRef {
 public:
  DeviceRef() = default;
  // Takes over the creator's reference (a new device starts with one).
  static DeviceRef adopt(DeviceImpl* d) { DeviceRef r; r.p_ = d; return r; }
  // Adds a reference.
  static DeviceRef share(DeviceImpl* d);

  DeviceRef(const DeviceRef& o);
  DeviceRef(DeviceRef&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  DeviceRef& operator=(const DeviceRef& o);
  DeviceRef& operator=(DeviceRef&& o) noexcept;
  ~DeviceRef();

  DeviceImpl* get() const { return p_; }
  DeviceImpl* operator->() const { return p_; }
  DeviceImpl& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void clear();
  // Gives up the reference without releasing it.
  DeviceImpl* detach() { DeviceImpl* d = p_; p_ = nullptr; return d; }

  bool operator==(const DeviceRef& o) const { return p_ == o.p_; }
  bool operator!=(const DeviceRef& o) const { return p_ != o.p_; }

 private:
  DeviceImpl* p_ = nullptr;
};

class DeviceWeakRef {
 public:
  DeviceWeakRef() = default;
  explicit DeviceWeakRef(DeviceImpl* d);
  // The device while it lives, else null.
  DeviceImpl* get() const { return token_ ? *token_ : nullptr; }
  // A counted handle, empty once the device is gone.
  DeviceRef lock() const { return DeviceRef::share(get()); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { token_.reset(); }

 private:
  std::shared_ptr<DeviceImpl* const> token_;
};
