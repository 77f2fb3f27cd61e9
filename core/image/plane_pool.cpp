/*
 * Blocks of at least minPooledBytes are rounded to whole pages, kept on per-size idle stacks, and
 * recorded in live_ while handed out; smaller blocks bypass the pool. Every path that may free
 * memory first gathers the blocks in a local doomed list under mutex_, then frees them after
 * unlocking. Trims run from acquire, release and a per-tick hook once a trimPeriod has passed.
 */
#include "core/image/plane_pool.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "core/async/main_tick.h"
#include "core/image/plane_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Idle blocks are poisoned, so a stale pointer into a recycled block is caught
// as if the block had been freed.
#define LUMARO_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define LUMARO_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define LUMARO_POISON(p, n) ((void)(p), (void)(n))
#define LUMARO_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Acquire and release trim as they go; the application's step trims too, so
// a pool that nobody uses any more (the camera closed) still gives back.
const TickHookRegistration trimWhileIdle(TickStage::MemoryTrim, [] { PlanePool::instance().trimIfDue(); });

std::uint8_t* systemBlock(std::size_t bytes) {
  void* p = nullptr;
  // A nonzero result is failure, turned into the bad_alloc that allocatePlane promises.
  if (posix_memalign(&p, kPlaneAlignment, bytes) != 0) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

PlanePool& PlanePool::instance() {
  // Never destroyed: images may be released by static destructors at exit.
  static PlanePool* pool = new PlanePool();
  return *pool;
}

PlanePool::PlanePool(const Limits& limits, Clock clock)
    : limits_(limits),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
      lastTrim_(clock_()) {}

PlanePool::~PlanePool() {
  Blocks doomed;
  for (auto& entry : classes_) dropIdle(entry.first, entry.second, entry.second.idle.size(), doomed);
  freeBlocks(doomed);
}

std::size_t PlanePool::classBytes(std::size_t bytes) const {
  if (bytes < limits_.minPooledBytes) return 0;
  // 1,000,000 bytes rounds to 245 pages, 1,003,520 bytes; every request that rounds to the same
  // page count shares a class.
  return (bytes + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment;
}

std::uint8_t* PlanePool::acquire(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  const std::size_t size = classBytes(bytes);
  // Unpooled blocks never enter live_, so release frees them directly.
  if (size == 0) return systemBlock(bytes);
  Blocks doomed;
  std::uint8_t* block = nullptr;
  {
    MutexLocker lock(mutex_);
    trimIfDueLocked(doomed);
    // operator[] creates the class on first request; asked marks it wanted for the next trim.
    SizeClass& c = classes_[size];
    c.asked = true;
    if (!c.idle.empty()) {
      block = c.idle.back();
      c.idle.pop_back();
      // lowWater is the fewest idle blocks seen this period, i.e. blocks that were never needed.
      if (c.idle.size() < c.lowWater) c.lowWater = c.idle.size();
      ++c.live;
      live_.emplace(block, size);
      --figures_.idleBlocks;
      figures_.idleBytes -= size;
      ++figures_.liveBlocks;
      ++figures_.reused;
      LUMARO_UNPOISON(block, size);
    }
  }
  freeBlocks(doomed);
  if (block) return block;
  // Allocated outside the lock: the system may take its time.
  block = systemBlock(size);
  MutexLocker lock(mutex_);
  // The lock was dropped in between, and a trim may have erased the class, so it is looked up
  // again and recreated if needed.
  ++classes_[size].live;
  live_.emplace(block, size);
  ++figures_.liveBlocks;
  ++figures_.allocated;
  return block;
}

void PlanePool::release(std::uint8_t* block) {
  if (!block) return;
  Blocks doomed;
  std::uint8_t* unpooled = block;  // a small block, or one beyond the bound
  {
    MutexLocker lock(mutex_);
    auto it = live_.find(block);
    if (it != live_.end()) {
      const std::size_t size = it->second;
      live_.erase(it);
      --figures_.liveBlocks;
      SizeClass& c = classes_[size];
      --c.live;
      // Both bounds apply: with maxIdlePerSize 128, a class already holding 128 idle blocks frees
      // the next one returned; maxIdleBytes caps the total across classes.
      if (c.idle.size() < limits_.maxIdlePerSize && figures_.idleBytes + size <= limits_.maxIdleBytes) {
        LUMARO_POISON(block, size);
        c.idle.push_back(block);
        ++figures_.idleBlocks;
        figures_.idleBytes += size;
        unpooled = nullptr;
      } else {
        ++figures_.freed;
      }
      trimIfDueLocked(doomed);
    }
  }
  std::free(unpooled);
  freeBlocks(doomed);
}

void PlanePool::freeBlocks(const Blocks& blocks) {
  for (std::uint8_t* b : blocks) std::free(b);
}

void PlanePool::dropIdle(std::size_t size, SizeClass& c, std::size_t count, Blocks& doomed) {
  // The oldest first: the newest are still warm in the cache.
  for (std::size_t i = 0; i < count; ++i) {
    LUMARO_UNPOISON(c.idle[i], size);
    doomed.push_back(c.idle[i]);
  }
  c.idle.erase(c.idle.begin(), c.idle.begin() + std::ptrdiff_t(count));
  figures_.idleBlocks -= count;
  figures_.idleBytes -= count * size;
  figures_.freed += count;
}

void PlanePool::trim() {
  Blocks doomed;
  {
    MutexLocker lock(mutex_);
    trimLocked(doomed);
  }
  freeBlocks(doomed);
}

void PlanePool::trimIfDue() {
  Blocks doomed;
  {
    MutexLocker lock(mutex_);
    trimIfDueLocked(doomed);
  }
  freeBlocks(doomed);
}

void PlanePool::trimIfDueLocked(Blocks& doomed) {
  if (clock_() - lastTrim_ >= limits_.trimPeriod) trimLocked(doomed);
}

void PlanePool::trimLocked(Blocks& doomed) {
  lastTrim_ = clock_();
  for (auto it = classes_.begin(); it != classes_.end();) {
    SizeClass& c = it->second;
    std::size_t unneeded = c.idle.size();
    if (c.asked) {
      // A class whose idle count never fell below 5 this period and 3 last period has 3 spare;
      // with a reserve of 2, one block goes.
      const std::size_t spare = std::min(c.lowWater, c.previousLowWater);
      unneeded = spare > limits_.reservePerSize ? spare - limits_.reservePerSize : 0;
    }
    dropIdle(it->first, c, unneeded, doomed);
    // The min keeps this from wrapping when an unasked class drops more blocks than its low water,
    // since releases can raise idle above it.
    c.previousLowWater = c.lowWater - std::min(c.lowWater, unneeded);
    c.lowWater = c.idle.size();
    c.asked = false;
    // Classes with no idle and no live blocks are erased, so the map holds only sizes in use.
    if (c.idle.empty() && c.live == 0)
      it = classes_.erase(it);
    else
      ++it;
  }
}

PlanePool::Figures PlanePool::figures() const {
  MutexLocker lock(mutex_);
  return figures_;
}

std::size_t PlanePool::idleBlocks(std::size_t bytes) const {
  MutexLocker lock(mutex_);
  // A request below minPooledBytes maps to class 0, which is never created, so the result is 0.
  auto it = classes_.find(classBytes(bytes));
  return it == classes_.end() ? 0 : it->second.idle.size();
}
