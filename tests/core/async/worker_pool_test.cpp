// WorkerPool: completions in job order on the main thread, handed back by a
// post that wakes the main loop; the cancellation rule; the bounded queue;
// stopping from inside a completion.

#include "core/async/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/async/main_wake.h"
#include "core/async/scheduler.h"
#include "tests/support/pump.h"

namespace {

// Holds every job that passes it until opened.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  std::vector<int> ran;  // the jobs' values, in the order they started

  void pass(int value) {
    std::unique_lock<std::mutex> g(m);
    ran.push_back(value);
    cv.notify_all();
    cv.wait(g, [this] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(m);
      open = true;
    }
    cv.notify_all();
  }
  void awaitStarted(std::size_t n) {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return ran.size() >= n; });
  }
  std::vector<int> started() {
    std::lock_guard<std::mutex> g(m);
    return ran;
  }
};

struct Log {
  std::vector<std::string> lines;
  std::vector<std::thread::id> threads;
};

WorkerPool::Options optionsFor(int threads, Log& log) {
  WorkerPool::Options o;
  o.threads = threads;
  o.onCancelled = [&log](int job) { log.lines.push_back("cancelled " + std::to_string(job)); };
  return o;
}

int submitGated(WorkerPool& pool, Gate& gate, Log& log, int value) {
  return pool.submit([&gate, value] {
    gate.pass(value);
    return value * 10;
  }, [&log](int job, int result) {
    log.lines.push_back(std::to_string(job) + ":" + std::to_string(result));
    log.threads.push_back(std::this_thread::get_id());
  });
}

TEST(WorkerPool, CompletionsComeInJobOrderOnTheMainThreadWhateverOrderTheyFinishIn) {
  recordMainThread();
  Log log;
  WorkerPool pool(optionsFor(3, log));
  Gate slow;
  auto fast = std::make_shared<Gate>();
  fast->release();
  submitGated(pool, slow, log, 1);
  submitGated(pool, *fast, log, 2);
  submitGated(pool, *fast, log, 3);
  fast->awaitStarted(2);
  tickFor(50);
  EXPECT_TRUE(log.lines.empty()) << "a later job was delivered before the first";
  slow.release();
  ASSERT_TRUE(tickUntil([&] { return log.lines.size() == 3; }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"1:10", "2:20", "3:30"}));
  for (auto id : log.threads) EXPECT_EQ(id, std::this_thread::get_id());
}

// Neither a tick nor a timer: the post wakes a waiting loop, and draining
// the posts runs the completion.
TEST(WorkerPool, AFinishedJobIsPostedToTheMainThreadAndWakesIt) {
  Log log;
  WorkerPool pool(optionsFor(1, log));
  pool.submit([] { return 7; }, [&log](int, int v) { log.lines.push_back(std::to_string(v)); });
  const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
  while (log.lines.empty() && std::chrono::steady_clock::now() < bound) {
    waitForMainWake(bound);
    drainMainPosts();
  }
  EXPECT_EQ(log.lines, std::vector<std::string>{"7"});
}

// A waiting job that is cancelled never runs; a running one finishes
// without its completion. Each cancelled job calls the hook in its turn.
TEST(WorkerPool, ACancelledJobThatHasNotStartedNeverRuns) {
  Log log;
  WorkerPool pool(optionsFor(1, log));
  Gate gate;
  const int running = submitGated(pool, gate, log, 1);
  const int waiting = submitGated(pool, gate, log, 2);
  submitGated(pool, gate, log, 3);
  gate.awaitStarted(1);
  pool.cancel(waiting);
  pool.cancel(running);
  pool.cancel(99);  // never submitted: ignored
  gate.release();
  ASSERT_TRUE(tickUntil([&] { return log.lines.size() == 3; }));
  tickFor(20);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"cancelled 1", "cancelled 2", "3:30"}));
  EXPECT_EQ(gate.started(), (std::vector<int>{1, 3}));
}

TEST(WorkerPool, AFullQueuePushesOutItsOldestJob) {
  Log log;
  WorkerPool::Options o;
  o.maxWaiting = 2;
  WorkerPool pool(o);
  Gate gate;
  submitGated(pool, gate, log, 1);
  gate.awaitStarted(1);
  for (int v = 2; v <= 5; ++v) submitGated(pool, gate, log, v);
  EXPECT_EQ(pool.pushedOut(), 2u);
  gate.release();
  ASSERT_TRUE(tickUntil([&] { return log.lines.size() == 3; }));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"1:10", "4:40", "5:50"}));
  EXPECT_EQ(gate.started(), (std::vector<int>{1, 4, 5}));
}

TEST(WorkerPool, StoppedFromItsOwnCompletionItDeliversNothingMore) {
  Log log;
  auto pool = std::make_unique<WorkerPool>(optionsFor(2, log));
  std::atomic<int> ran{0};
  for (int i = 0; i < 4; ++i)
    pool->submit([&ran] { return ++ran; }, [&](int job, int) {
      log.lines.push_back(std::to_string(job));
      pool.reset();
    });
  ASSERT_TRUE(tickUntil([&] { return !pool; }));
  tickFor(20);
  EXPECT_EQ(log.lines, std::vector<std::string>{"1"});
}

TEST(WorkerPool, WorkThatThrowsCompletesWithTheDefaultResult) {
  Log log;
  WorkerPool pool(optionsFor(1, log));
  pool.submit([]() -> std::string { throw std::runtime_error("no"); },
              [&log](int, std::string s) { log.lines.push_back("[" + s + "]"); });
  ASSERT_TRUE(tickUntil([&] { return log.lines.size() == 1; }));
  EXPECT_EQ(log.lines[0], "[]");
}

}  // namespace
