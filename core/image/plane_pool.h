#pragma once
// Recycled plane blocks. Every live frame needs a fresh picture of the same
// size (the camera's 1.8 MB capture, the stitched panorama); the C library
// serves page-aligned blocks that large with a new mapping each time, which
// costs hundreds of page faults per frame. The pool keeps the blocks that
// come back and hands them out again for the same size.
//
// A block returns when the storage that owns it is destroyed, on whichever
// thread drops the last image handle; a block is handed out again only after
// it has come back, so no frame is ever written while someone holds it.
// Bounded: a size keeps at most `maxIdlePerSize` idle blocks and the pool at
// most `maxIdleBytes` (a burst beyond that is freed as it returns). Trims,
// every `trimPeriod`, give back what a size does not need: all its idle
// blocks when nobody asked for it during the last period, else the blocks
// that stayed idle through the last two periods, beyond a small reserve. So
// a recording's pending writes, which come and go with the disk, keep their
// blocks, while the surplus of a one-off burst goes within three periods.
//
// Threads: any. `mutex_` guards the size classes, the live-block map and the
// figures.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <vector>

#include "core/async/mutex.h"

// The bounds of a PlanePool.
struct PlanePoolLimits {
  // Smaller blocks come from the C library's heap without a system call
  // and are not pooled.
  std::size_t minPooledBytes = std::size_t(64) << 10;
  // Enough for the frames a recording keeps in flight while the disk is
  // slow; a trim gives back what a quiet period did not need.
  std::size_t maxIdlePerSize = 128;
  std::size_t maxIdleBytes = std::size_t(256) << 20;
  // Idle blocks an active size keeps through a trim, for the next burst.
  std::size_t reservePerSize = 2;
  // How often acquire and release trim by themselves.
  std::chrono::steady_clock::duration trimPeriod = std::chrono::seconds(5);
};

class PlanePool {
 public:
  using Limits = PlanePoolLimits;

  struct Figures {
    std::uint64_t liveBlocks = 0;  // handed out, not yet back
    std::uint64_t idleBlocks = 0;
    std::uint64_t idleBytes = 0;
    std::uint64_t reused = 0;     // acquisitions served from idle blocks
    std::uint64_t allocated = 0;  // acquisitions that allocated (pooled sizes)
    std::uint64_t freed = 0;      // pooled blocks given back to the system
  };

  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The process-wide pool behind allocatePlane and freePlane.
  static PlanePool& instance();

  explicit PlanePool(const Limits& limits = Limits(), Clock clock = Clock());
  // Frees the idle blocks; blocks still live at that point are freed by
  // release as usual (they are no longer pooled).
  ~PlanePool();
  PlanePool(const PlanePool&) = delete;
  PlanePool& operator=(const PlanePool&) = delete;

  // A page-aligned block of at least `bytes` bytes, contents undefined; null
  // for 0 bytes. Throws std::bad_alloc.
  std::uint8_t* acquire(std::size_t bytes);
  // Takes back a block from acquire; null is ignored.
  void release(std::uint8_t* block);
  // One trim step (see above), whether or not a period has passed.
  void trim();
  // trim() when a period has passed since the last one.
  void trimIfDue();

  Figures figures() const;
  // Idle blocks of the size class that `bytes` falls in.
  std::size_t idleBlocks(std::size_t bytes) const;

 private:
  struct SizeClass {
    std::vector<std::uint8_t*> idle;  // most recently returned last
    std::size_t lowWater = 0;         // fewest idle blocks since the last trim
    std::size_t previousLowWater = 0;  // the same for the period before, less what that trim freed
    std::size_t live = 0;
    bool asked = false;  // acquired since the last trim
  };

  // Blocks to free once the lock is let go.
  using Blocks = std::vector<std::uint8_t*>;

  // The block size of a pooled request (whole pages), 0 for one not pooled.
  std::size_t classBytes(std::size_t bytes) const;
  void trimLocked(Blocks& doomed) LUMARO_REQUIRES(mutex_);
  void trimIfDueLocked(Blocks& doomed) LUMARO_REQUIRES(mutex_);
  // Moves the `count` oldest idle blocks of `c` (blocks of `size`) to `doomed`.
  void dropIdle(std::size_t size, SizeClass& c, std::size_t count, Blocks& doomed) LUMARO_REQUIRES(mutex_);
  static void freeBlocks(const Blocks& blocks);

  const Limits limits_;
  const Clock clock_;

  mutable Mutex mutex_;
  std::map<std::size_t, SizeClass> classes_ LUMARO_GUARDED_BY(mutex_);  // by block size
  // Pooled blocks handed out, and their size.
  std::unordered_map<std::uint8_t*, std::size_t> live_ LUMARO_GUARDED_BY(mutex_);
  std::chrono::steady_clock::time_point lastTrim_ LUMARO_GUARDED_BY(mutex_);
  Figures figures_ LUMARO_GUARDED_BY(mutex_);
};
