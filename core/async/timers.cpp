/*
 * Keeps callback timers in one registry that all threads share under a single mutex: an id-keyed
 * map owns each record, and a multimap orders the records by deadline. addTimer and removeTimer
 * may run on any thread. runDueTimers copies the due callbacks, runs them with the lock released,
 * then gives each surviving timer a new deadline. The running id and its condition variable let
 * removeTimer on another thread wait out a callback in progress. Timer futures fire from polling
 * instead.
 */
#include "core/async/timers.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "core/async/clock.h"
#include "core/async/log.h"
#include "core/async/mutex.h"
#include "core/async/scheduler.h"
#include "core/async/timers_internal.h"

namespace {

struct TimerRecord;
using DeadlineTable = std::multimap<std::uint64_t, TimerRecord*>;

struct TimerRecord {
  int id;
  std::uint64_t period;
  std::function<void()> callback;
  // Points at this record's own entry in deadlines, so removal and rescheduling erase it directly.
  // The entry points back at the record, which keeps its address because unordered_map elements do
  // not move until erased.
  DeadlineTable::iterator deadline;
};

struct TimerRegistry {
  Mutex lock;
  ConditionVariable idle;  // signalled when `running` changes
  int counter LUMARO_GUARDED_BY(lock) = 1;
  std::unordered_map<int, TimerRecord> timers LUMARO_GUARDED_BY(lock);
  DeadlineTable deadlines LUMARO_GUARDED_BY(lock);  // equal deadlines keep insertion order
  std::vector<std::pair<int, std::function<void()>>> due LUMARO_GUARDED_BY(lock);
  int running LUMARO_GUARDED_BY(lock) = 0;  // id whose callback runs now, 0 when none
};

TimerRegistry& registry() {
  static TimerRegistry* r = new TimerRegistry;  // usable during static destruction
  return *r;
}

}  // namespace

int addTimer(std::uint64_t periodMicros, std::function<void()> callback) {
  auto& r = registry();
  MutexLocker g(r.lock);
  int id = r.counter++;
  TimerRecord& rec = r.timers[id];
  rec.id = id;
  rec.period = periodMicros;
  rec.callback = std::move(callback);
  rec.deadline = r.deadlines.emplace(nowMicros() + periodMicros, &rec);
  return id;
}

void removeTimer(int id) {
  auto& r = registry();
  MutexLocker g(r.lock);
  auto it = r.timers.find(id);
  if (it != r.timers.end()) {
    r.deadlines.erase(it->second.deadline);
    r.timers.erase(it);
  }
  // The main thread runs the callbacks itself, so it never waits here; waiting from inside a
  // callback would never end.
  if (!isMainThread()) r.idle.wait(g, [&]() LUMARO_REQUIRES(r.lock) { return r.running != id; });
}

// Callbacks run without the timer lock held, so that a callback may remove
// timers (its own or others, also by destroying their owners). A timer
// removed before its turn in this step is not called.
void runDueTimers() {
  auto& r = registry();
  std::vector<std::pair<int, std::function<void()>>> due;
  {
    MutexLocker g(r.lock);
    r.due.clear();
    const std::uint64_t t = nowMicros();
    for (auto it = r.deadlines.begin(); it != r.deadlines.end() && it->first <= t; ++it)
      r.due.emplace_back(it->second->id, it->second->callback);
    due.swap(r.due);
  }
  if (due.empty()) return;
  for (auto& d : due) {
    {
      MutexLocker g(r.lock);
      if (!r.timers.count(d.first)) continue;
      r.running = d.first;
    }
    try {
      d.second();
    } catch (...) {
      MutexLocker g(r.lock);
      r.running = 0;
      r.idle.notify_all();
      throw;
    }
    MutexLocker g(r.lock);
    r.running = 0;
    r.idle.notify_all();
  }
  MutexLocker g(r.lock);
  const std::uint64_t t2 = nowMicros();
  for (auto& d : due) {
    auto it = r.timers.find(d.first);
    if (it == r.timers.end()) {
      LUMARO_INFO(lcAsync) << "timer remove race, dropping timer " << d.first;
      continue;
    }
    r.deadlines.erase(it->second.deadline);
    // Periods count from the end of the whole step: a period of 1000 in a step ending at 5300 is
    // next due at 6300.
    it->second.deadline = r.deadlines.emplace(t2 + it->second.period, &it->second);
  }
  due.clear();
  due.swap(r.due);  // keep the capacity for the next step
}

void TimerFutureImpl::activate() { startPolling(this); }

void TimerFutureImpl::poll() {
  const std::uint64_t t = nowMicros();
  if (period_ > 0 && t - lastFiring_ < static_cast<std::uint64_t>(period_)) return;
  lastFiring_ = t;
  notifyListeners(this);
}

void TimerFutureImpl::stop() { stopPolling(this); }

void* TimerFutureImpl::value() {
  // Stamps the time of the read, not of the firing.
  cell_ = nowMicros();
  return &cell_;
}

Future_<std::uint64_t> makeTimerFuture(int periodMicros) {
  auto* t = new TimerFutureImpl(periodMicros);
  scheduleActivation(t);
  return Future_<std::uint64_t>::adopt(t);
}
