#include "core/async/worker_pool.h"

#include <algorithm>

#include "core/async/main_wake.h"
#include "core/async/thread_name.h"
#include "core/async/worker_priority.h"

WorkerPool::WorkerPool(Options options) : state_(std::make_shared<State>(std::move(options))) {
  const int threads = std::max(1, state_->options.threads);
  for (int i = 0; i < threads; ++i) workers_.emplace_back([s = state_] { work(s); });
}

WorkerPool::~WorkerPool() { stop(); }

std::shared_ptr<WorkerPool> WorkerPool::shared(std::weak_ptr<WorkerPool>& slot, const Options& options) {
  std::shared_ptr<WorkerPool> pool = slot.lock();
  if (!pool) {
    pool = std::make_shared<WorkerPool>(options);
    slot = pool;
  }
  return pool;
}

void WorkerPool::stop() {
  State& s = *state_;
  {
    MutexLocker lock(s.mutex);
    s.stopping = true;
  }
  s.wake.notify_all();
  for (std::thread& t : workers_) t.join();
  workers_.clear();
  // What the jobs hold goes here, outside the lock.
  std::deque<Job> waiting;
  std::map<int, std::function<void(int)>> finished;
  MutexLocker lock(s.mutex);
  waiting.swap(s.waiting);
  finished.swap(s.finished);
  lock.unlock();
}

std::uint64_t WorkerPool::pushedOut() const {
  MutexLocker lock(state_->mutex);
  return state_->pushedOut;
}

int WorkerPool::enqueue(std::function<void()> run, std::function<void(int)> complete) {
  State& s = *state_;
  Job pushed;
  int number = 0;
  bool post = false;
  {
    MutexLocker lock(s.mutex);
    number = s.nextJob++;
    if (s.options.maxWaiting > 0 && s.waiting.size() >= s.options.maxWaiting) {
      pushed = std::move(s.waiting.front());
      s.waiting.pop_front();
      s.finished.emplace(pushed.number, nullptr);
      ++s.pushedOut;
      post = s.deliveryDue();
    }
    s.waiting.push_back(Job{number, std::move(run), std::move(complete)});
  }
  s.wake.notify_one();
  if (post) State::postDelivery(state_);
  return number;
}

void WorkerPool::cancel(int job) {
  State& s = *state_;
  Job dropped;
  MutexLocker lock(s.mutex);
  if (job < s.nextDelivery || job >= s.nextJob) return;
  auto waiting = std::find_if(s.waiting.begin(), s.waiting.end(), [job](const Job& j) { return j.number == job; });
  if (waiting != s.waiting.end()) {
    dropped = std::move(*waiting);
    s.waiting.erase(waiting);
    s.finished.emplace(job, nullptr);
    const bool post = s.deliveryDue();
    lock.unlock();  // `dropped` goes outside the lock
    if (post) State::postDelivery(state_);
    return;
  }
  s.cancelled.insert(job);
}

void WorkerPool::work(const std::shared_ptr<State>& state) {
  State& s = *state;
  nameCurrentThread(s.options.name);
  if (s.options.lowPriority) lowerCurrentThreadPriority();
  MutexLocker lock(s.mutex);
  while (true) {
    while (!s.stopping && s.waiting.empty()) s.wake.wait(lock);
    if (s.stopping) return;
    Job job = std::move(s.waiting.front());
    s.waiting.pop_front();
    lock.unlock();
    try {
      job.run();
    } catch (...) {
      // The completion sees the result's default value.
    }
    job.run = nullptr;  // whatever the work holds goes on this thread, not under the lock
    lock.lock();
    s.finished.emplace(job.number, std::move(job.complete));
    if (s.deliveryDue()) {
      lock.unlock();
      State::postDelivery(state);
      lock.lock();
    }
  }
}

bool WorkerPool::State::deliveryDue() {
  if (deliveryPosted || stopping || finished.count(nextDelivery) == 0) return false;
  deliveryPosted = true;
  return true;
}

void WorkerPool::State::postDelivery(const std::shared_ptr<State>& self) {
  // The state, not the pool: the main thread may drop the pool before the
  // delivery runs.
  postToMain([self] { deliver(self); });
}

// Static, holding the state: a completion may destroy the pool. One job per
// post: the main loop's drain can then stop between two results and let
// the window's own events in.
void WorkerPool::deliver(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::function<void(int)> complete;
  int number = 0;
  bool cancelled = false;
  {
    MutexLocker lock(s.mutex);
    if (s.stopping) return;
    auto it = s.finished.find(s.nextDelivery);
    if (it == s.finished.end()) {
      s.deliveryPosted = false;
      return;
    }
    number = it->first;
    complete = std::move(it->second);
    s.finished.erase(it);
    ++s.nextDelivery;
    // Checked per job: an earlier completion may have cancelled this one.
    cancelled = s.cancelled.erase(number) > 0 || !complete;
  }
  // The jobs behind this one go at the next drain, even when it throws.
  auto postNext = [&] {
    bool post = false;
    {
      MutexLocker lock(s.mutex);
      s.deliveryPosted = false;
      post = s.deliveryDue();
    }
    if (post) State::postDelivery(state);
  };
  try {
    if (!cancelled) complete(number);
    else if (s.options.onCancelled) s.options.onCancelled(number);
  } catch (...) {
    postNext();
    throw;
  }
  postNext();
}
