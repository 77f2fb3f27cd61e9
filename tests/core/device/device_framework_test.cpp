// Drivers, handles, enumeration and open futures, interfaces, image
// listeners and the tick wiring, against an in-test fake driver.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/async/async.h"
#include "core/device/enumerate_devices.h"
#include "core/device/fetch_proxy.h"
#include "core/device/open_device.h"
#include "tests/core/device/fake_device.h"
#include "tests/support/pump.h"

namespace testiface {

// An abstract interface whose only implementation is registered for devices of type "fake".
struct Counter : DeviceInterfaceImpl {
  virtual Future_<int> count() = 0;
};
struct Missing : DeviceInterfaceImpl {};

struct Counter_fake : Counter {
  // created counts constructions, so the tests can tell a cached interface from a newly made one.
  explicit Counter_fake(DeviceImpl* d) : device(d) { ++created; }
  Future_<int> count() override { return value; }
  DeviceImpl* device;
  // Starts ready at 5. A test sets it later to check that changes pass through.
  ValueFuture_<int> value = makeValueFuture<int>(5);
  static int created;
};
int Counter_fake::created = 0;

// Counts calls to the Missing factory, so the test can show that its null answer is cached.
int missingAsked = 0;

}  // namespace testiface

namespace {

const InterfaceImplRegistration<testiface::Counter, testiface::Counter_fake> counterReg("fake");
// This factory always answers null.
const InterfaceFactoryRegistration<testiface::Missing> missingReg([](DeviceImpl*) -> testiface::Missing* {
  ++testiface::missingAsked;
  return nullptr;
});

DeviceRef fakeDevice(const std::string& name) { return DeviceRef::adopt(new FakeDevice(name)); }

TEST(DeviceNames, TypeAndSerial) {
  struct Case {
    const char* name;
    const char* type;
    const char* serial;
  };
  // The type is the text before the first colon and the serial is all the text after it. A name
  // with no colon gives "<null>" for both.
  for (const Case& c : {Case{"vexa5u3mt9v022:SIM0001", "vexa5u3mt9v022", "SIM0001"},
                        Case{"fx3-dev:a:b", "fx3-dev", "a:b"}, Case{":x", "", "x"}, Case{"t:", "t", ""},
                        Case{"vexa5u3mt9v022", "<null>", "<null>"}, Case{"", "<null>", "<null>"}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deviceType(c.name), c.type);
    EXPECT_EQ(deviceSerial(c.name), c.serial);
  }
  EXPECT_EQ(devicePath("fake", "A"), "fake:A");
}

TEST(Interfaces, FactoriesByTypeNameAndPerDeviceCache) {
  EXPECT_EQ(interfaceName<testiface::Counter>(), "testiface::Counter");
  const auto names = listInterfaceNames();
  // The list is sorted and holds each registered name once.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "testiface::Counter"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "testiface::Missing"), 1);

  const int created = testiface::Counter_fake::created;
  DeviceRef a = fakeDevice("fake:A");
  auto c1 = getInterface<testiface::Counter>(a.get());
  ASSERT_TRUE(c1);
  // A second lookup on the same device returns the same object, so the factory ran once.
  EXPECT_EQ(c1, getInterface<testiface::Counter>(a.get()));
  EXPECT_EQ(static_cast<testiface::Counter_fake*>(c1.get())->device, a.get());
  EXPECT_EQ(testiface::Counter_fake::created, created + 1);

  // A null answer is cached too: the factory is asked once.
  const int asked = testiface::missingAsked;
  EXPECT_FALSE(a->getInterface(interfaceName<testiface::Missing>()));
  EXPECT_FALSE(a->getInterface(interfaceName<testiface::Missing>()));
  EXPECT_EQ(testiface::missingAsked, asked + 1);
  EXPECT_FALSE(a->getInterface("no::SuchInterface"));

  // Factories serve their device type only.
  DeviceRef other = fakeDevice("other:B");
  // The Counter factory is registered for "fake" only, so a device of type "other" gets nothing,
  // by either lookup.
  EXPECT_FALSE(getInterface<testiface::Counter>(other.get()));
  EXPECT_FALSE(createInterface(other.get(), "testiface::Counter"));
  EXPECT_FALSE(getInterface<testiface::Counter>(nullptr));

  // fill creates every registered interface at once.
  InterfaceCache cache(a.get());
  cache.fill();
  // A fresh cache builds its own Counter, so the count goes up by one more. The get after fill
  // finds it and makes no new one.
  EXPECT_EQ(testiface::Counter_fake::created, created + 2);
  EXPECT_TRUE(cache.get("testiface::Counter"));
  EXPECT_EQ(testiface::Counter_fake::created, created + 2);
}

TEST(Interfaces, FetchProxyFollowsDeviceAndInnerFuture) {
  DeviceRef a = fakeDevice("fake:A");
  auto deviceFuture = makeValueFuture<DeviceRef>(a);
  // The proxy follows the device future, asks that device's Counter for count(), and takes on the
  // inner future's value.
  auto proxy = fetchProxy<testiface::Counter>(deviceFuture, [](testiface::Counter& c) { return c.count(); });
  static_assert(std::is_same<decltype(proxy), Future_<int>>::value, "proxy of the interface's value type");
  int notified = 0;
  auto watch = functionFuture({proxy}, [&] { ++notified; }, false);
  ASSERT_TRUE(proxy.isReady());
  EXPECT_EQ(proxy.value(), 5);

  auto counter = std::static_pointer_cast<testiface::Counter_fake>(getInterface<testiface::Counter>(a.get()));
  // Setting the inner future notifies the proxy's watcher once and changes its value.
  counter->value.set(6);
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(proxy.value(), 6);

  // The new device has no Counter, so the proxy has nothing to follow and is not ready.
  deviceFuture.set(fakeDevice("other:B"));  // no Counter there
  EXPECT_FALSE(proxy.isReady());
  deviceFuture.set(a);
  EXPECT_EQ(proxy.value(), 6);
  // Returning to the first device gives back its Counter, which still holds 6, and notifies one
  // more time.
  EXPECT_EQ(notified, 2);
}

TEST(ImageListeners, ListenersMayRemoveListenersDuringDelivery) {
  struct Listener : ImageEvents {
    std::vector<int> seen;
    std::function<void()> onFrame;
    void onImage(const ImageFrame& f) override {
      seen.push_back(f.index);
      if (onFrame) onFrame();
    }
  };
  DeviceRef d = fakeDevice("fake:A");
  Listener a, b;
  d->addImageListener(&a);
  d->addImageListener(&b);
  // Adding the same listener twice registers it once only.
  d->addImageListener(&a);  // a set: once only
  // Whichever runs first removes the other (and itself).
  a.onFrame = [&] { d->removeImageListener(&b); d->removeImageListener(&a); };
  b.onFrame = [&] { d->removeImageListener(&a); d->removeImageListener(&b); };
  ImageFrame f;
  f.index = 7;
  d->deliverImage(f);
  // Exactly one listener ran, because the first one removed the other before its turn came. The
  // test does not depend on which one runs first.
  EXPECT_EQ(a.seen.size() + b.seen.size(), 1u);
  EXPECT_FALSE(d->hasImageListeners());
  // Both listeners are gone, so the second delivery reaches nobody.
  d->deliverImage(f);
  EXPECT_EQ(a.seen.size() + b.seen.size(), 1u);
}

TEST(Tick, DeviceAndDriverServiceRunInTheApplicationTick) {
  FakeDriver drv;
  auto* dev = new FakeDevice("fake:A");
  DeviceRef ref = DeviceRef::adopt(dev);
  // Creating the device registers it as live. Dropping the last reference unregisters it.
  EXPECT_EQ(liveDevices().count(dev), 1u);
  // One tick services every live device and every driver once each.
  runMainTick();
  EXPECT_EQ(dev->services, 1);
  EXPECT_EQ(drv.services, 1);
  ref.clear();
  EXPECT_EQ(liveDevices().count(dev), 0u);
  // The driver is still serviced after its device is gone.
  runMainTick();
  EXPECT_EQ(drv.services, 2);
}

TEST(Handles, ClaimsConsumeNumbersAndGoToTheAcceptingDriver) {
  FakeDriver drv;
  drv.plug("X");
  // The claim succeeds at once, even before it is known whether X can open.
  const int h1 = claimDevicePath("fake:X");
  ASSERT_GT(h1, 0);
  // A type with no driver, or a name with no colon, is refused with -1.
  EXPECT_EQ(claimDevicePath("nodriver:X"), -1);
  EXPECT_EQ(claimDevicePath("fake"), -1);
  const int h2 = claimDevicePath("fake:Y");
  // The two refused claims used up h1 + 1 and h1 + 2.
  EXPECT_EQ(h2, h1 + 3);  // refused claims consume numbers too

  bool ok = true;
  DeviceRef dev;
  // h1 + 1 belongs to a refused claim, so polling it finds nothing.
  EXPECT_FALSE(pollDeviceOpen(h1 + 1, ok, dev));  // nobody's handle
  // Y was claimed but is not plugged in, so the open finishes with ok set to false.
  ASSERT_TRUE(pollDeviceOpen(h2, ok, dev));       // Y is absent
  EXPECT_FALSE(ok);
  ASSERT_TRUE(pollDeviceOpen(h1, ok, dev));
  EXPECT_TRUE(ok);
  ASSERT_TRUE(dev);
  EXPECT_EQ(dev->name(), "fake:X");

  const int h3 = claimDevicePath("fake:X");
  // Releasing a handle before it opens drops the driver's claim, and later polls find nothing.
  releaseDeviceHandle(h3);
  EXPECT_TRUE(drv.claims.empty());
  EXPECT_FALSE(pollDeviceOpen(h3, ok, dev));
}

using Paths = std::vector<std::string>;

TEST(Enumerate, FollowsChangeCountsAndFilters) {
  FakeDriver drv;
  auto all = makeEnumerateDevicesFuture();
  // The filter drops fake:B, so this list differs from the full one only when B is present.
  auto filtered = makeEnumerateDevicesFuture(
      makeDispatch1<bool, const DeviceInfo&>([](const DeviceInfo& i) { return i.path != "fake:B"; }));
  int notified = 0;
  auto watch = functionFuture({all}, [&] { ++notified; }, false);

  ASSERT_TRUE(tickUntil([&] { return all.isReady() && filtered.isReady(); }));
  EXPECT_EQ(all.value(), Paths{});
  // After the first listing the future stays polling, so it can notice later changes in the
  // driver's change count.
  EXPECT_TRUE(isPolling(all.get()));  // waits for the change count

  drv.plug("B");
  drv.plug("A");
  ASSERT_TRUE(tickUntil([&] { return all.value() == Paths{"fake:A", "fake:B"}; }));
  ASSERT_TRUE(tickUntil([&] { return filtered.value() == Paths{"fake:A"}; }));
  drv.unplug("A");
  ASSERT_TRUE(tickUntil([&] { return all.value() == Paths{"fake:B"}; }));
  ASSERT_TRUE(tickUntil([&] { return filtered.value() == Paths{}; }));

  // Nothing changes: no new listing, no notification.
  const int before = notified;
  // No plug or unplug happens, so the change count stays the same and nothing is listed again.
  tickFor(50);
  EXPECT_EQ(notified, before);
}

TEST(Enumerate, SlowDriverKeepsItsListAndNoChangeIsLost) {
  FakeDriver fast("fast"), slow("slow");
  fast.plug("F1");
  slow.plug("S1");
  auto en = makeEnumerateDevicesFuture();
  ASSERT_TRUE(tickUntil([&] { return en.isReady() && en.value() == Paths{"fast:F1", "slow:S1"}; }));

  // While holdListings is set, the slow driver's pollEnumerate returns false, so its listing stays
  // pending.
  slow.holdListings = true;
  fast.plug("F2");
  // The slow driver's devices stay listed while its new listing is pending.
  ASSERT_TRUE(tickUntil([&] { return en.value() == Paths{"fast:F1", "fast:F2", "slow:S1"}; }));
  // A change while that listing is pending: the pending listing began before
  // it, so a new listing must follow.
  slow.plug("S2");
  runMainTick();
  slow.holdListings = false;
  // The listing that was pending began before S2 was plugged in, so S2 shows up only through a
  // later listing.
  ASSERT_TRUE(tickUntil([&] { return en.value() == Paths{"fast:F1", "fast:F2", "slow:S1", "slow:S2"}; }));
}

TEST(Open, RetriesUntilTheDeviceAppears) {
  FakeDriver drv;
  auto path = makeValueFuture<std::string>("fake:C");
  auto open = makeOpenDeviceFuture(path);
  // Counts the opens the driver finished with "fail".
  auto failures = [&] { return std::count_if(drv.events.begin(), drv.events.end(), [](const std::string& e) {
    return e.find(" fail") != std::string::npos; }); };
  // Two failures show that the open future retries after a failed attempt.
  ASSERT_TRUE(tickUntil([&] { return failures() >= 2; }));
  EXPECT_FALSE(open.isReady());

  drv.plug("C");
  ASSERT_TRUE(tickUntil([&] { return open.isReady(); }));
  ASSERT_TRUE(open.value());
  EXPECT_EQ(open.value()->name(), "fake:C");
  // The successful poll removed the claim, so no handle is left held.
  EXPECT_TRUE(drv.claims.empty());
  runMainTick();
  // Once the device is open, the future stops polling.
  EXPECT_FALSE(isPolling(open.get()));
}

TEST(Open, PathChangeReleasesThePendingHandleFirst) {
  FakeDriver drv;
  drv.plug("A");
  drv.plug("B");
  // Opens stay pending, so the handle of the first claim is still held when the path changes.
  drv.holdOpens = true;
  auto trigger = makeValueFuture<int>(0);
  std::string current = "fake:A";
  auto path = functionFuture({trigger}, [&] { return current; });
  auto open = makeOpenDeviceFuture(path);
  runMainTick();
  ASSERT_EQ(drv.events.size(), 1u);
  // Drops the "claim " prefix, leaving the handle number.
  const std::string h1 = drv.events[0].substr(6);

  trigger.set(1);  // the same path again: the pending open goes on
  EXPECT_EQ(drv.events.size(), 1u);
  EXPECT_EQ(drv.claims.size(), 1u);

  current = "fake:B";
  trigger.set(2);
  // The old handle is released before the new path is claimed, in that order.
  ASSERT_EQ(drv.events.size(), 3u);
  EXPECT_EQ(drv.events[1], "release " + h1);
  EXPECT_EQ(drv.events[2].substr(0, 6), "claim ");
  drv.holdOpens = false;
  ASSERT_TRUE(tickUntil([&] { return open.isReady(); }));
  EXPECT_EQ(open.value()->name(), "fake:B");
}

TEST(Open, UnclaimedPathStopsUntilThePathChanges) {
  FakeDriver drv;
  drv.plug("A");
  auto path = makeValueFuture<std::string>("nodriver:A");
  auto open = makeOpenDeviceFuture(path);
  runMainTick();
  // No driver accepts "nodriver", so the future stops polling without claiming anything, until the
  // path changes.
  EXPECT_FALSE(isPolling(open.get()));
  EXPECT_TRUE(drv.events.empty());
  path.set("fake:A");
  ASSERT_TRUE(tickUntil([&] { return open.isReady(); }));

  // Dropping a future with an open under way gives its handle back.
  drv.holdOpens = true;
  auto second = makeOpenDeviceFuture(path);
  runMainTick();
  EXPECT_EQ(drv.claims.size(), 1u);
  second.clear();
  // Clearing the only reference to the future releases its pending claim.
  EXPECT_TRUE(drv.claims.empty());
  EXPECT_EQ(drv.events.back().substr(0, 8), "release ");
}

}  // namespace
