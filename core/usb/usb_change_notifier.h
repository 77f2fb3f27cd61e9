#pragma once
// The "devices changed" event: a counter and the callbacks run when a device
// is plugged or unplugged. Raised from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>

#include "core/async/mutex.h"

class UsbChangeNotifier {
 public:
  // Counts the change, then runs every callback on the calling thread.
  void raise();
  std::uint64_t count() const { return count_.load(); }
  // Callbacks must be short (set a flag, post to the main thread) and must
  // not add or remove listeners themselves.
  int addListener(std::function<void()> callback);
  // After this returns the callback is not running and will not run again.
  void removeListener(int id);

 private:
  std::atomic<std::uint64_t> count_{0};
  // Held while callbacks run so that removal waits for a running callback.
  Mutex mutex_;
  std::map<int, std::function<void()>> listeners_ LUMARO_GUARDED_BY(mutex_);
  int nextId_ LUMARO_GUARDED_BY(mutex_) = 1;
};
