// Futures: value futures, function futures, notification passes, postAssign.
#include <gtest/gtest.h>

#include <thread>

#include "core/async/async.h"

namespace {

// Counts activations; optionally runs an action when activated.
class ProbeFuture : public FutureImpl {
 public:
  // With no counter given, only the member count moves; a counter owned by the caller keeps its
  // tally even after the probe is destroyed.
  explicit ProbeFuture(int* counter = nullptr) : counter_(counter) {}
  // Counts first and runs the optional action last, so an action that destroys the probe still
  // leaves both counts already raised.
  void activate() override {
    ++activations;
    if (counter_) ++*counter_;
    if (onActivate) onActivate();
  }
  int activations = 0;
  std::function<void()> onActivate;

 private:
  int* counter_;
};

TEST(ValueFuture, NotifiesOnlyOnChangeAndForwardsChanges) {
  auto v = makeValueFuture<int>();
  auto fwd = makeValueFuture<int>(5);
  // From here on, each change stored in v is also written into fwd.
  v.impl()->setForwardTarget(fwd.impl());
  // Connected while only the raw pointer exists, then adopted by a handle for the rest of the
  // test.
  auto* probe = new ProbeFuture;
  connect(v.get(), probe);
  auto probeHandle = FutureHandle::adopt(probe);

  v.set(0);  // the first set notifies even when equal to T()
  EXPECT_EQ(probe->activations, 1);
  EXPECT_EQ(fwd.value(), 0);
  // Gives fwd a value that differs from v's, so a forwarded unchanged set would show up as 0.
  fwd.set(7);
  v.set(0);  // unchanged: nobody notified, nothing forwarded
  EXPECT_EQ(probe->activations, 1);
  EXPECT_EQ(fwd.value(), 7);
  v.set(3);
  EXPECT_EQ(probe->activations, 2);
  EXPECT_EQ(fwd.value(), 3);
}

TEST(ValueFuture, ChangeCallbackSeesStoredValue) {
  std::vector<std::string> seen;
  auto v = makeValueFuture<std::string>("a");
  // The callback is installed after the future already holds "a", so setting "a" again is no
  // change and only "b" reaches it.
  v.impl()->setChangeCallback(makeDispatch1<void, const std::string&>([&](const std::string& s) { seen.push_back(s); }));
  v.set("a");
  v.set("b");
  EXPECT_EQ(seen, std::vector<std::string>{"b"});
}

TEST(FunctionFuture, LazyReadEvaluatesOnceAndReEvaluatesPerNotification) {
  auto src = makeValueFuture<int>(2);
  int evaluations = 0;
  // Nothing is evaluated at creation; the counter shows each time the lambda runs.
  auto f = functionFuture({src}, [&] { ++evaluations; return src.value() * 10; }, false);
  EXPECT_FALSE(f.isReady());
  EXPECT_EQ(f.value(), 20);  // the read forces the evaluation
  EXPECT_EQ(evaluations, 1);
  EXPECT_TRUE(f.isReady());

  auto* probe = new ProbeFuture;
  connect(f.get(), probe);
  auto ph = FutureHandle::adopt(probe);
  notifyListeners(src.get());  // same value: still re-evaluated and notified
  EXPECT_EQ(evaluations, 2);
  EXPECT_EQ(probe->activations, 1);
  // A real change re-evaluates: 3 * 10 gives 30.
  src.set(3);
  EXPECT_EQ(f.value(), 30);
}

TEST(FunctionFuture, EmptyBoxAfterValueLeavesNoValueAndKeepsAddressOtherwise) {
  bool give = true;
  auto src = makeValueFuture<int>(1);
  // compute returns either a boxed string or an empty box, switched by the flag the test flips.
  struct Dispatch : FunctionFutureDispatch {
    bool* give;
    ValueBox compute() override { return *give ? ValueBox::make<std::string>("x") : ValueBox(); }
  };
  auto d = std::make_unique<Dispatch>();
  d->give = &give;
  // Built by hand from the dispatch, connected to src, then adopted as a string future.
  auto* impl = new FunctionFutureImpl(std::move(d));
  connect(src.get(), impl);
  auto f = Future_<std::string>::adopt(impl);
  // The first computation, so that a stored value and its address exist before the notifications.
  activateNow(impl);
  void* first = f.valuePtr();
  ASSERT_NE(first, nullptr);
  notifyListeners(src.get());
  EXPECT_EQ(f.valuePtr(), first);  // assigned in place
  // From now on compute yields an empty box: the stored value goes away, yet the future stays
  // ready.
  give = false;
  notifyListeners(src.get());
  EXPECT_EQ(f.valuePtr(), nullptr);
  EXPECT_TRUE(f.isReady());
}

TEST(Notification, ListenerDestroyedMidPassSkipsTheOneMovingIntoItsPlace) {
  auto src = makeValueFuture<int>(0);
  int counts[3] = {0, 0, 0};
  auto* a = new ProbeFuture(&counts[0]);
  auto* b = new ProbeFuture(&counts[1]);
  auto* c = new ProbeFuture(&counts[2]);
  connect(src.get(), a);
  connect(src.get(), b);
  connect(src.get(), c);
  // The probes are owned only through these handles, so clearing a handle destroys its probe.
  FutureHandle hb = FutureHandle::adopt(b), hc = FutureHandle::adopt(c);
  FutureHandle ha = FutureHandle::adopt(a);
  // Clearing ha during a's activation removes a from src's listeners, so b moves into the slot the
  // pass has already visited and c is the next one called.
  a->onActivate = [&] { ha.clear(); };  // a dies inside its own activation
  src.set(1);
  EXPECT_EQ(counts[0], 1);
  EXPECT_EQ(counts[1], 0);  // moved into a's place: skipped this pass
  EXPECT_EQ(counts[2], 1);
  // On the next pass b is reached normally; b and c are the listeners left.
  src.set(2);
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(src->listeners().size(), 2u);
}

TEST(Notification, ListenerThatDestroysALaterListenerIsSafe) {
  auto src = makeValueFuture<int>(0);
  auto* a = new ProbeFuture;
  auto* b = new ProbeFuture;
  connect(src.get(), a);
  connect(src.get(), b);
  FutureHandle ha = FutureHandle::adopt(a), hb = FutureHandle::adopt(b);
  // Releasing b from inside a's activation removes b before the pass reaches it.
  a->onActivate = [&] { hb.clear(); };
  src.set(1);  // b is gone before its turn; the pass ends cleanly
  EXPECT_EQ(src->listeners().size(), 1u);
}

TEST(Notification, DestroyingAListenerRemovesDuplicateConnections) {
  auto src = makeValueFuture<int>(0);
  auto* l = new ProbeFuture;
  connect(src.get(), l);
  connect(src.get(), l);
  // A second connection of the same listener is kept as a separate entry, and each set activates
  // it once per entry.
  EXPECT_EQ(src->listeners().size(), 2u);
  src.set(1);
  EXPECT_EQ(l->activations, 2);
  EXPECT_EQ(src->refCount(), 3);  // the handle plus one per connection
  // l has no handle, so this release destroys it; destruction drops both connections and the two
  // references they held on src, taking the count from 3 to 1.
  l->release();
  EXPECT_TRUE(src->listeners().empty());
  EXPECT_EQ(src->refCount(), 1);
}

TEST(PostAssign, MainThreadAppliesAtOnceWorkerAtNextTick) {
  auto v = makeValueFuture<int>(0);
  // Posted on the main thread: applied at once, without waiting for a tick.
  v.post(1);
  EXPECT_EQ(v.value(), 1);
  std::thread([&] { v.post(2); v.post(3); }).join();
  // Worker posts wait in a queue until the next tick.
  EXPECT_EQ(v.value(), 1);
  coreTick();
  EXPECT_EQ(v.value(), 3);  // both applied, in posting order
  std::thread([&] { v.post(4); }).join();
  coreTick();
  EXPECT_EQ(v.value(), 4);
  // An empty queue leaves the value alone.
  coreTick();
  EXPECT_EQ(v.value(), 4);
}

TEST(PostAssign, PostingOrderPerTargetIsKept) {
  auto v = makeValueFuture<int>(0);
  std::vector<int> seen;
  v.impl()->setChangeCallback(makeDispatch1<void, const int&>([&](const int& x) { seen.push_back(x); }));
  // Five posts, one tick: the callback sees each value in order, so queued assignments are applied
  // one by one, not merged into the last.
  std::thread([&] { for (int i = 1; i <= 5; ++i) v.post(i); }).join();
  coreTick();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(PostAssign, AssignmentsToDestroyedTargetsVanish) {
  auto keep = makeValueFuture<int>(0);
  auto doomed = makeValueFuture<int>(0);
  auto victim = makeValueFuture<int>(0);
  std::thread([&] {
    doomed.post(1);
    keep.post(1);
    victim.post(1);
  }).join();
  // doomed is emptied while its post is still queued; the tick must drop that assignment.
  doomed = ValueFuture_<int>();
  // Applying keep's assignment destroys victim, whose assignment is pending
  // in the same step.
  auto watcher = functionFuture({keep}, [&] { if (keep.value() == 1) victim = ValueFuture_<int>(); }, false);
  coreTick();
  EXPECT_EQ(keep.value(), 1);
  // victim was emptied while its own post was pending in the same tick; it stays empty.
  EXPECT_FALSE(victim);
}

TEST(FutureMapFirst, FollowsTheSmallestKey) {
  using Map = std::map<int, Future_<std::string>>;
  auto a = makeValueFuture<std::string>("a");
  auto b = makeValueFuture<std::string>();
  // Only key 5, so first follows a.
  auto map = makeValueFuture<Map>(Map{{5, a}});
  auto first = makeFutureMapFirst<int, std::string>(map);
  EXPECT_TRUE(first.isReady());
  EXPECT_EQ(first.value(), "a");
  auto* probe = new ProbeFuture;
  connect(first.get(), probe);
  auto ph = FutureHandle::adopt(probe);
  map.set(Map{{1, b}, {5, a}});
  EXPECT_EQ(first.value(), "a");  // b holds no value yet
  // Once the smallest key's future holds a value, first switches to it.
  b.set("b");
  EXPECT_EQ(first.value(), "b");
  EXPECT_GE(probe->activations, 1);
}

// The interface the proxy fetches from: its number future is what the proxy follows.
struct FakeIface {
  Future_<int> number;
};

TEST(FetchProxy, RefetchesWhenTheDeviceChanges) {
  auto dev = makeValueFuture<FakeIface*>();
  FakeIface one{makeValueFuture<int>(1)};
  FakeIface two{makeValueFuture<int>(2)};
  // Built from the device future, a function returning the interface's future, and a function
  // turning the device value into an interface pointer.
  auto proxy = makeFetchProxy<FakeIface, int>(
      Future_<FakeIface*>(dev), [](FakeIface& i) { return i.number; }, [](FakeIface* const& d) { return d; });
  // No device has been set yet, so there is nothing to fetch.
  EXPECT_FALSE(proxy.isReady());
  auto* probe = new ProbeFuture;
  connect(proxy.get(), probe);
  auto ph = FutureHandle::adopt(probe);
  dev.set(&one);
  EXPECT_EQ(proxy.value(), 1);
  // Setting the inner future directly reaches the proxy: it follows the fetched future, not a copy
  // of its value.
  static_cast<ValueFutureImpl<int>*>(one.number.get())->setValue(11);
  EXPECT_EQ(proxy.value(), 11);
  // A new device makes the proxy fetch again, from the second interface.
  dev.set(&two);
  EXPECT_EQ(proxy.value(), 2);
  dev.set(nullptr);  // no interface: inner future dropped
  EXPECT_FALSE(proxy.isReady());
  EXPECT_GE(probe->activations, 3);
}

}  // namespace
