/*
 * Holds register transactions by id in a map, with a deque giving their order; submit, poll and
 * cancel work on both under one mutex, and process empties the deque on the I/O thread while
 * holding that mutex throughout. A transaction stays in the map after it is carried out until poll
 * takes its result or cancel drops it.
 */
#include "core/fx3/fx3_register_queue.h"

#include <algorithm>

#include "core/fx3/fx3_control.h"

int FX3RegisterQueue::submit(std::uint32_t address, bool read, std::uint32_t value, std::uint32_t mask) {
  MutexLocker lock(mutex_);
  const int id = nextId_++;
  if (nextId_ <= 0) nextId_ = 1;  // ids stay positive across a very long run
  // After close() the id is never stored, so its poll finds nothing and reports ok false at once.
  if (closed_) return id;         // unknown: polls report failure
  RegisterTransaction& t = transactions_[id];
  t.id = id;
  t.address = address;
  t.read = read;
  t.value = read ? 0 : value;
  t.mask = read ? 0xFFFFFFFFu : mask;
  queue_.push_back(id);
  return id;
}

bool FX3RegisterQueue::poll(int id, bool& ok, std::uint32_t& value) {
  MutexLocker lock(mutex_);
  auto it = transactions_.find(id);
  if (it == transactions_.end()) {
    ok = false;
    return true;
  }
  if (it->second.pending) return false;
  ok = it->second.ok;
  value = it->second.value;
  transactions_.erase(it);
  return true;
}

void FX3RegisterQueue::cancel(int id) {
  MutexLocker lock(mutex_);
  auto it = transactions_.find(id);
  if (it == transactions_.end()) return;
  // Only pending ids can still be queued; process also skips ids missing from the map.
  if (it->second.pending) queue_.erase(std::remove(queue_.begin(), queue_.end(), id), queue_.end());
  transactions_.erase(it);
}

bool FX3RegisterQueue::carryOut(RegisterTransaction& t, FX3Control& control) {
  if (t.read) return control.readRegister(t.address, t.value);
  if (t.mask == 0xFFFFFFFFu) return control.writeRegister(t.address, t.value);
  // The value is not masked: its bits outside the mask are set as well.
  std::uint32_t current = 0;
  if (!control.readRegister(t.address, current)) return false;
  // For example, current 0x12345678, mask 0x0000FF00 and value 0x0000AB00 write 0x1234AB78.
  return control.writeRegister(t.address, (current & ~t.mask) | t.value);
}

int FX3RegisterQueue::process(FX3Control& control, const std::atomic<bool>& stop) {
  MutexLocker lock(mutex_);
  int done = 0;
  // Transactions left when stop is set stay queued and pending.
  while (!queue_.empty() && !stop.load()) {
    const int id = queue_.front();
    queue_.pop_front();
    auto it = transactions_.find(id);
    if (it == transactions_.end()) continue;
    it->second.ok = carryOut(it->second, control);
    it->second.pending = false;
    ++done;
  }
  return done;
}

void FX3RegisterQueue::close() {
  MutexLocker lock(mutex_);
  closed_ = true;
  transactions_.clear();
  queue_.clear();
}

bool FX3RegisterQueue::empty() const {
  MutexLocker lock(mutex_);
  return queue_.empty();
}
