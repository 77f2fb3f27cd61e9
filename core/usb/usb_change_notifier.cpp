/*
 * Counts device changes atomically and runs the registered callbacks while holding the mutex, so
 * removeListener waits for a running callback.
 */
#include "core/usb/usb_change_notifier.h"

void UsbChangeNotifier::raise() {
  count_.fetch_add(1);
  MutexLocker lock(mutex_);
  for (auto& entry : listeners_) entry.second();
}

int UsbChangeNotifier::addListener(std::function<void()> callback) {
  MutexLocker lock(mutex_);
  int id = nextId_++;
  listeners_.emplace(id, std::move(callback));
  return id;
}

void UsbChangeNotifier::removeListener(int id) {
  MutexLocker lock(mutex_);
  listeners_.erase(id);
}
