// Scheduler step, callback timers, timer futures, contexts, duration stats.
#include <gtest/gtest.h>

#include <thread>

#include "core/async/async.h"
#include "tests/support/log_capture.h"

namespace {

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class Poller : public FutureImpl {
 public:
  void activate() override { startPolling(this); }
  void poll() override {
    ++polls;
    if (stopAfter && polls >= stopAfter) stopPolling(this);
  }
  int polls = 0;
  int stopAfter = 0;
};

TEST(Timers, ShortPeriodFiresOncePerStepAndIdsStartAtOne) {
  static bool first = true;
  int fired = 0;
  const int id = addTimer(1, [&] { ++fired; });
  if (first) {
    EXPECT_EQ(id, 1);
  }
  first = false;
  const int id2 = addTimer(1000000, [] {});
  EXPECT_EQ(id2, id + 1);
  sleepMs(5);
  coreTick();
  EXPECT_EQ(fired, 1);
  sleepMs(5);
  coreTick();
  EXPECT_EQ(fired, 2);
  removeTimer(id);
  removeTimer(id2);
  const int id3 = addTimer(1, [] {});
  EXPECT_GT(id3, id2);  // never reused
  removeTimer(id3);
}

TEST(Timers, RemovedFromAnotherThreadBetweenStepsIsNotCalled) {
  int fired = 0;
  const int id = addTimer(1, [&] { ++fired; });
  std::thread([id] { removeTimer(id); }).join();
  sleepMs(3);
  coreTick();
  EXPECT_EQ(fired, 0);
  removeTimer(12345678);  // unknown id: no effect
}

TEST(Timers, CallbackMayRemoveTimersWithoutDeadlock) {
  int a = 0, b = 0;
  int idB = 0;
  const int idA = addTimer(1, [&] {
    ++a;
    removeTimer(idB);  // another due timer: not called afterwards
  });
  idB = addTimer(1, [&] { ++b; });
  sleepMs(3);
  LogCapture cap;
  coreTick();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_NE(cap.text().find("timer remove race, dropping timer " + std::to_string(idB)), std::string::npos);
  int self = 0;
  int selfId = 0;
  selfId = addTimer(1, [&] { ++self; removeTimer(selfId); });
  sleepMs(3);
  coreTick();
  sleepMs(3);
  coreTick();
  EXPECT_EQ(self, 1);
  removeTimer(idA);
}

TEST(TimerFuture, NotifiesOneStepAfterCreationThenPerPeriod) {
  auto t = makeTimerFuture(50000);
  int notified = 0;
  auto listener = functionFuture({t}, [&] { ++notified; }, false);
  EXPECT_EQ(notified, 0);
  const std::uint64_t start = nowMicros();
  coreTick();  // activated and polled in the same step: lastFiring is 0
  EXPECT_EQ(notified, 1);
  coreTick();
  // Only a machine that ran the two steps within the period can tell "not
  // yet"; a loaded one may legitimately have reached the next firing.
  if (nowMicros() - start < 50000) {
    EXPECT_EQ(notified, 1);
  }
  const int seen = notified;
  sleepMs(60);
  coreTick();
  EXPECT_EQ(notified, seen + 1);
  const std::uint64_t before = nowMicros();
  EXPECT_GE(t.value(), before);  // a read yields the time of the read
}

TEST(Scheduler, ActivationQueuedTwiceRunsOnce) {
  auto* p = new Poller;
  auto h = FutureHandle::adopt(p);
  scheduleActivation(p);
  scheduleActivation(p);
  coreTick();
  EXPECT_EQ(p->polls, 1);  // activated once, then polled once in the same step
  stopPolling(p);
}

TEST(Scheduler, FutureStoppingInsideItsPollLeavesAtOnce) {
  auto* a = new Poller;
  auto* b = new Poller;
  FutureHandle ha = FutureHandle::adopt(a), hb = FutureHandle::adopt(b);
  a->stopAfter = 1;
  startPolling(a);
  startPolling(b);
  startPolling(b);  // no duplicates
  coreTick();
  EXPECT_EQ(a->polls, 1);
  EXPECT_EQ(b->polls, 0);  // moved into a's place: polled in the next step
  EXPECT_FALSE(isPolling(a));
  coreTick();
  EXPECT_EQ(a->polls, 1);
  EXPECT_EQ(b->polls, 1);
  stopPolling(b);
}

TEST(Scheduler, DestroyedPollerLeavesThePolledSet) {
  auto* p = new Poller;
  startPolling(p);
  p->release();
  EXPECT_FALSE(isPolling(p));
  coreTick();
}

TEST(Contexts, NamesNestAndEnableTogglesThroughTheFlag) {
  EXPECT_FALSE(currentContext());
  auto always = contextEnabled();
  ASSERT_TRUE(always.isReady());
  EXPECT_TRUE(always.value());

  ContextRef outer = createContext("panodisplay");
  bool cleaned = false;
  {
    ContextScope s(outer);
    ContextRef inner = createContext("stream");
    EXPECT_EQ(inner->name(), "panodisplay:stream");
    auto flag = contextEnabled();
    ASSERT_TRUE(flag.isReady());
    EXPECT_FALSE(flag.value());
    onContextDestroyed(std::make_unique<ContextDtorDispatch_<std::function<void()>>>([&] { cleaned = true; }));
    LogCapture cap;
    outer->enable();
    EXPECT_TRUE(flag.value());
    outer->disable();
    EXPECT_FALSE(flag.value());
    EXPECT_EQ(cap.text(), "context: panodisplay enable\ncontext: panodisplay disable\n");
  }
  EXPECT_FALSE(currentContext());
  ContextRef borrowed = ContextRef::borrow(outer.get());
  ContextRef copy = borrowed;  // a copy of a borrowed handle owns nothing
  EXPECT_FALSE(cleaned);
  outer = ContextRef();
  EXPECT_TRUE(cleaned);
}

TEST(DurationStats, FirstWindowSilentAndCheapNamesNeverReported) {
  LogCapture cap;
  // The first measurement of a name only opens its window.
  finishDuration("slow", nowMicros() - 5000);
  finishDuration("cheap", nowMicros());
  EXPECT_EQ(cap.text(), "");
  sleepMs(1020);
  finishDuration("cheap", nowMicros());
  finishDuration("slow", nowMicros() - 3000);
  // The clock has millisecond steps, so the duration is 3 or 4 ms.
  const std::string line = cap.text();
  EXPECT_TRUE(line == "timer: slow: 3000 us (avg), 3000 us (min), 3000 us (max)\n" ||
              line == "timer: slow: 4000 us (avg), 4000 us (min), 4000 us (max)\n")
      << line;
}

TEST(Clock, MillisecondPrecisionMicros) {
  const std::uint64_t t = nowMicros();
  EXPECT_EQ(t % 1000, 0u);
  EXPECT_GT(t, 1700000000ull * 1000000ull);
}

}  // namespace

namespace {

TEST(LatestPerStep, OneNotificationPerStepWithTheNewestValueInTheSameStep) {
  auto source = makeValueFuture<int>();
  auto latest = latestPerStep(Future_<int>(source));
  std::vector<int> seen;
  FutureHandle watch = functionFuture({latest}, [&] { seen.push_back(latest.value()); }, false);
  // Two values from a timer of one step, as the stitched frames arrive.
  const int id = addTimer(1, [&] {
    source.set(1);
    source.set(2);
  });
  sleepMs(2);
  coreTick();
  removeTimer(id);
  EXPECT_EQ(seen, std::vector<int>{2});
  coreTick();
  EXPECT_EQ(seen, std::vector<int>{2});  // nothing new, nothing notified
  source.set(3);
  coreTick();
  EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

}  // namespace
