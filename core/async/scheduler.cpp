#include "core/async/scheduler.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/async/future.h"
#include "core/async/main_wake.h"
#include "core/async/mutex.h"
#include "core/async/scheduler_internal.h"
#include "core/async/timers_internal.h"
#include "core/async/value_future.h"

namespace {

std::atomic<bool> g_mainRecorded{false};
std::thread::id g_mainThread;
Mutex g_mainThreadMutex;  // one recording at a time; the flag publishes it

// Activation queue: intrusive doubly linked list through FutureImpl.
struct ActivationQueue {
  FutureImpl* head = nullptr;
  FutureImpl* tail = nullptr;
};

// Polled set, in insertion order, without duplicates.
std::vector<FutureImpl*>& polled() {
  static std::vector<FutureImpl*> v;
  return v;
}

// Pending assignments, shared with worker threads.
struct AssignTarget {
  std::uint64_t serial = 0;  // tells a live target from a new one at the same address
  std::vector<std::unique_ptr<ValueFutureAssign>> queue;
  bool listed = false;
};
struct AssignState {
  Mutex lock;
  std::unordered_map<FutureImpl*, AssignTarget> targets LUMARO_GUARDED_BY(lock);
  // Targets with work, in first-listed order.
  std::vector<FutureImpl*> pending LUMARO_GUARDED_BY(lock);
  std::uint64_t nextSerial LUMARO_GUARDED_BY(lock) = 1;
};
AssignState& assigns() {
  static AssignState* s = new AssignState;  // outlives static destructors of futures
  return *s;
}

}  // namespace

struct SchedulerState {
  static ActivationQueue& queue() {
    static ActivationQueue q;
    return q;
  }
};

void SchedulerAccess::enqueue(FutureImpl* f) {
  if (f->actQueued_) return;
  auto& q = SchedulerState::queue();
  f->actQueued_ = true;
  f->actPrev_ = q.tail;
  f->actNext_ = nullptr;
  if (q.tail) q.tail->actNext_ = f; else q.head = f;
  q.tail = f;
}

void SchedulerAccess::unqueue(FutureImpl* f) {
  if (!f->actQueued_) return;
  auto& q = SchedulerState::queue();
  if (f->actPrev_) f->actPrev_->actNext_ = f->actNext_; else q.head = f->actNext_;
  if (f->actNext_) f->actNext_->actPrev_ = f->actPrev_; else q.tail = f->actPrev_;
  f->actPrev_ = f->actNext_ = nullptr;
  f->actQueued_ = false;
}

void SchedulerAccess::forget(FutureImpl* f) {
  unqueue(f);
  stopPolling(f);
}

void startPolling(FutureImpl* f) {
  auto& p = polled();
  if (std::find(p.begin(), p.end(), f) == p.end()) p.push_back(f);
}

void stopPolling(FutureImpl* f) {
  auto& p = polled();
  p.erase(std::remove(p.begin(), p.end(), f), p.end());
}

bool isPolling(const FutureImpl* f) {
  auto& p = polled();
  return std::find(p.begin(), p.end(), f) != p.end();
}

void recordMainThread() {
  MutexLocker g(g_mainThreadMutex);
  if (g_mainRecorded.load()) return;
  g_mainThread = std::this_thread::get_id();
  g_mainRecorded.store(true, std::memory_order_release);
}

bool isMainThread() {
  return g_mainRecorded.load(std::memory_order_acquire) && g_mainThread == std::this_thread::get_id();
}

bool mainThreadRecorded() { return g_mainRecorded.load(std::memory_order_acquire); }

namespace {
void applyPostedAssignments();
}  // namespace

namespace async_detail {

void registerAssignTarget(FutureImpl* target) {
  auto& s = assigns();
  MutexLocker g(s.lock);
  AssignTarget& t = s.targets[target];
  t.serial = s.nextSerial++;
}

void unregisterAssignTarget(FutureImpl* target) {
  auto& s = assigns();
  std::vector<std::unique_ptr<ValueFutureAssign>> dropped;
  {
    MutexLocker g(s.lock);
    auto it = s.targets.find(target);
    if (it == s.targets.end()) return;
    dropped.swap(it->second.queue);
    if (it->second.listed) s.pending.erase(std::remove(s.pending.begin(), s.pending.end(), target), s.pending.end());
    s.targets.erase(it);
  }
  // `dropped` dies here, outside the lock: assignments may own handles.
}

}  // namespace async_detail

void postAssign(FutureImpl* target, std::unique_ptr<ValueFutureAssign> assignment) {
  if (isMainThread()) {
    assignment->apply();
    return;
  }
  auto& s = assigns();
  bool first = false;
  {
    MutexLocker g(s.lock);
    auto it = s.targets.find(target);
    if (it == s.targets.end()) return;  // target already gone: dropped (outside the lock would be nicer, but it is rare)
    it->second.queue.push_back(std::move(assignment));
    if (!it->second.listed) {
      it->second.listed = true;
      first = s.pending.empty();
      s.pending.push_back(target);
    }
  }
  // One application per batch: later posts join the batch until it runs.
  if (first) postToMain(applyPostedAssignments);
}

namespace {

struct Batch {
  FutureImpl* target;
  std::uint64_t serial;
  std::vector<std::unique_ptr<ValueFutureAssign>> queue;
};

bool stillLive(FutureImpl* target, std::uint64_t serial) {
  auto& s = assigns();
  MutexLocker g(s.lock);
  auto it = s.targets.find(target);
  return it != s.targets.end() && it->second.serial == serial;
}

void applyPostedAssignments() {
  auto& s = assigns();
  std::vector<Batch> batch;
  {
    MutexLocker g(s.lock);
    if (s.pending.empty()) return;
    batch.reserve(s.pending.size());
    for (FutureImpl* t : s.pending) {
      AssignTarget& at = s.targets[t];
      batch.push_back(Batch{t, at.serial, std::move(at.queue)});
      at.queue.clear();
      at.listed = false;
    }
    s.pending.clear();
  }
  // Applying one assignment may destroy another target of this batch; such
  // assignments are dropped like those posted to a target that died earlier.
  for (Batch& b : batch) {
    for (auto& a : b.queue) {
      if (!stillLive(b.target, b.serial)) break;
      a->apply();
      a.reset();
    }
  }
}

void drainActivations() {
  auto& q = SchedulerState::queue();
  while (q.head) {
    FutureImpl* f = q.head;
    SchedulerAccess::unqueue(f);
    f->activate();
  }
}

void pollAll() {
  auto& p = polled();
  for (std::size_t i = 0; i < p.size(); ++i) p[i]->poll();
}

}  // namespace

void coreTick() {
  recordMainThread();
  runDueTimers();
  drainActivations();
  pollAll();
  // Posted assignments, finished worker jobs, file completions: whatever
  // the loop's wake has not already drained.
  drainMainShare();
}
