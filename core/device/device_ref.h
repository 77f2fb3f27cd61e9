#pragma once
// Counted handle to a DeviceImpl (intrusive, main thread only).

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
