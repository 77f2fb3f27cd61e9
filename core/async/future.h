#pragma once
// The future node of the main-thread dataflow graph and its typed handle.
//
// A future holds (or computes) a value and notifies its listeners when the
// value changes. All operations here belong to the main thread; only the
// reference count may be touched from other threads.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

class FutureImpl {
 public:
  FutureImpl() = default;
  FutureImpl(const FutureImpl&) = delete;
  FutureImpl& operator=(const FutureImpl&) = delete;
  virtual ~FutureImpl();

  // (Re)evaluate or start producing: on activation and on every source notification.
  virtual void activate() {}
  // Once per scheduler step while in the polled set.
  virtual void poll() {}
  // Stop producing; polled futures leave the polled set.
  virtual void stop() {}
  virtual bool isReady() const { return ready_; }
  // Address of the current value; the caller knows its type.
  virtual void* value() { return nullptr; }

  void addRef() { refs_.fetch_add(1, std::memory_order_relaxed); }
  void release() {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
  }
  int refCount() const { return refs_.load(std::memory_order_relaxed); }

  // Keeps `other` alive as long as this future lives (takes a new reference).
  void keep(FutureImpl* other);

  const std::vector<FutureImpl*>& listeners() const { return listeners_; }
  const std::vector<FutureImpl*>& sources() const { return sources_; }

 protected:
  bool ready_ = false;

 private:
  friend void connect(FutureImpl* source, FutureImpl* listener);
  friend struct SchedulerAccess;

  std::atomic<int> refs_{1};
  // Intrusive links of the activation queue, valid while actQueued_.
  bool actQueued_ = false;
  FutureImpl* actPrev_ = nullptr;
  FutureImpl* actNext_ = nullptr;

  std::vector<FutureImpl*> listeners_;  // not counted
  std::vector<FutureImpl*> sources_;    // one counted reference each
  std::vector<FutureImpl*> kept_;       // one counted reference each
};

// Appends listener to source's listeners and source to listener's sources
// (one new reference to source). Connecting a pair twice gives two entries.
void connect(FutureImpl* source, FutureImpl* listener);
// Calls activate on each listener in order; see the pass rule in future.cpp.
void notifyListeners(FutureImpl* future);
// Unqueues a pending activation, then activates at once.
void activateNow(FutureImpl* future);
// Queues for activation at the next scheduler step; a no-op when queued.
void scheduleActivation(FutureImpl* future);

// Untyped owning handle: one counted reference, or none when empty.
class FutureHandle {
 public:
  FutureHandle() = default;
  // Takes over the creator's reference.
  static FutureHandle adopt(FutureImpl* p) { FutureHandle h; h.p_ = p; return h; }
  // Adds a reference.
  static FutureHandle share(FutureImpl* p) { if (p) p->addRef(); return adopt(p); }

  FutureHandle(const FutureHandle& o) : p_(o.p_) { if (p_) p_->addRef(); }
  FutureHandle(FutureHandle&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  FutureHandle& operator=(const FutureHandle& o) {
    if (o.p_) o.p_->addRef();
    reset(o.p_);
    return *this;
  }
  FutureHandle& operator=(FutureHandle&& o) noexcept {
    if (this != &o) { reset(o.p_); o.p_ = nullptr; }
    return *this;
  }
  ~FutureHandle() { if (p_) p_->release(); }

  FutureImpl* get() const { return p_; }
  FutureImpl* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool isReady() const { return p_ && p_->isReady(); }
  void clear() { reset(nullptr); }
  bool operator==(const FutureHandle& o) const { return p_ == o.p_; }
  bool operator!=(const FutureHandle& o) const { return p_ != o.p_; }

 protected:
  void reset(FutureImpl* p) {
    FutureImpl* old = p_;
    p_ = p;
    if (old) old->release();
  }
  FutureImpl* p_ = nullptr;
};

// Typed handle. Reading the value of an empty handle is a programming error.
template <class T>
class Future_ : public FutureHandle {
 public:
  Future_() = default;
  static Future_ adopt(FutureImpl* p) { Future_ h; h.p_ = p; return h; }
  static Future_ share(FutureImpl* p) { if (p) p->addRef(); return adopt(p); }
  // Re-types an untyped handle; the caller vouches for T.
  static Future_ cast(const FutureHandle& h) { return share(h.get()); }

  template <class U = T>
  std::enable_if_t<!std::is_void<U>::value, U&> value() const {
    assert(p_);
    return *static_cast<U*>(p_->value());
  }
  // Null when the future holds no value.
  T* valuePtr() const { return p_ ? static_cast<T*>(p_->value()) : nullptr; }
};
