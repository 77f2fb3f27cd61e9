// Register program futures on a device: submission, values, completion,
// the device keeping running programs alive, deferred release, re-run by tag.
#include <gtest/gtest.h>

#include "core/async/async.h"
#include "core/device/register_program_future.h"
#include "tests/core/device/fake_device.h"
#include "tests/support/pump.h"

namespace {

using Sub = FakeDevice::Submission;

struct Fixture : ::testing::Test {
  FakeDevice* dev = new FakeDevice("fake:A");
  DeviceRef ref = DeviceRef::adopt(dev);

  Future_<RegisterValues> run(const std::string& text, const std::string& tag = "") {
    return dev->runRegisterProgram(tag, parseRegisterProgram(text));
  }
  // Counts notifications of a program.
  static Future_<void> counter(const FutureHandle& program, int* count) {
    return functionFuture({program}, [count] { ++*count; }, false);
  }
};

TEST_F(Fixture, ReadProgramSubmitsInOrderAndYieldsOnePairPerRead) {
  dev->registers[0x0b] = 123;
  dev->registers[0x35] = 0x85;
  auto p = run("w0xcc02=1;w0xcc01=0xb8;r0x0b;s5;r0x35");
  EXPECT_FALSE(p.isReady());
  EXPECT_EQ(dev->submissions, (std::vector<Sub>{{false, 0xcc02, 1, 0xFFFFFFFFu},
                                                {false, 0xcc01, 0xb8, 0xFFFFFFFFu},
                                                {true, 0x0b, 0, 0xFFFFFFFFu},
                                                {true, 0x35, 0, 0xFFFFFFFFu}}));
  // Unanswered places hold (0, 0) meanwhile.
  EXPECT_EQ(p.value(), (RegisterValues{{0, 0}, {0, 0}}));
  ASSERT_TRUE(tickUntil([&] { return p.isReady(); }));
  EXPECT_EQ(p.value(), (RegisterValues{{0x0b, 123}, {0x35, 0x85}}));
  EXPECT_EQ(registerProgramFailures(p), 0);
  EXPECT_EQ(dev->registers[0xcc01], 0xb8u);
}

TEST_F(Fixture, MaskedWriteWithFilledPlaceholder) {
  dev->registers[0x35] = 0x1234;
  RegisterProgram prog = parseRegisterProgram("w0xcc02=1;w0xcc01=0xb8;W0x35(127)=?");
  fillPlaceholder(prog, 0, 64);
  auto p = dev->runRegisterProgram(prog);
  ASSERT_EQ(dev->submissions.size(), 3u);
  EXPECT_EQ(dev->submissions[2], (Sub{false, 0x35, 64, 127}));
  ASSERT_TRUE(tickUntil([&] { return p.isReady(); }));
  EXPECT_EQ(dev->registers[0x35], 0x1240u);
  EXPECT_TRUE(p.value().empty());
}

TEST_F(Fixture, ProgramsWithoutTransactionsAreDoneAtOnce) {
  for (const char* text : {"", "s18446744073709551615"}) {
    SCOPED_TRACE(text);
    auto p = run(text);
    EXPECT_TRUE(p.isReady());
    EXPECT_TRUE(p.value().empty());
    EXPECT_EQ(dev->runningProgramCount(), 0u);  // nothing to keep alive
  }
  EXPECT_TRUE(dev->submissions.empty());
}

TEST_F(Fixture, ForgottenTransactionsCompleteWithZeroValues) {
  dev->registers[0x0b] = 7;
  auto p = run("r0x0b;w1=2");
  int notified = 0;
  auto watch = counter(p, &notified);
  dev->forgetTransactions();
  coreTick();
  EXPECT_TRUE(p.isReady());
  EXPECT_EQ(p.value(), (RegisterValues{{0x0b, 0}}));
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(registerProgramFailures(p), 2) << "the 0 read is not the device's";
}

TEST_F(Fixture, DeviceKeepsRunningProgramUntilDoneThenReleasesOutsideNotification) {
  dev->processInService = false;
  FutureHandle weak;
  {
    auto p = run("r1");
    weak = FutureHandle::share(p.get());
  }
  auto* program = static_cast<RegisterProgramResponseFutureImpl*>(weak.get());
  weak.clear();  // only the device holds it now
  EXPECT_EQ(liveRegisterPrograms().count(program), 1u);
  EXPECT_EQ(dev->runningProgramCount(), 1u);
  dev->process();
  coreTick();  // completes; the handle goes to the deferred-release list
  EXPECT_EQ(dev->runningProgramCount(), 0u);
  EXPECT_EQ(liveRegisterPrograms().count(program), 1u);
  serviceDevices();
  EXPECT_EQ(liveRegisterPrograms().count(program), 0u);
}

// A program does not keep its device open (the device's own interfaces hold
// programs, and a device nobody holds must close): once the device goes, a
// program still held completes at once with what it has, and a restart
// does the same.
TEST_F(Fixture, ProgramsDoNotKeepTheirDevice) {
  bool destroyed = false;
  struct Tracked : FakeDevice {
    bool* flag;
    Tracked(bool* f) : FakeDevice("fake:T"), flag(f) {}
    ~Tracked() override { *flag = true; }
  };
  auto* t = new Tracked(&destroyed);
  t->registers[1] = 7;
  auto p = t->runRegisterProgram(parseRegisterProgram("r1;w2=3"));
  EXPECT_FALSE(p.isReady());
  t->release();  // the creator's reference, the only one
  EXPECT_TRUE(destroyed);
  ASSERT_TRUE(tickUntil([&] { return p.isReady(); }));
  EXPECT_EQ(p.value(), (RegisterValues{{1, 0}}));  // a read nothing answered reads 0
  auto* impl = static_cast<RegisterProgramResponseFutureImpl*>(p.get());
  EXPECT_EQ(impl->device(), nullptr);
  impl->restart();
  EXPECT_TRUE(p.isReady());
}

TEST_F(Fixture, RestartCancelsPendingAndRunsAgain) {
  dev->processInService = false;
  dev->registers[0x0b] = 1;
  auto p = run("r0x0b;w2=3", "exposure");
  auto* impl = static_cast<RegisterProgramResponseFutureImpl*>(p.get());
  impl->restart();
  EXPECT_EQ(dev->cancelled.size(), 2u);
  EXPECT_EQ(dev->pendingCount(), 2u);
  EXPECT_EQ(dev->submissions.size(), 4u);
  dev->process();
  coreTick();
  EXPECT_EQ(p.value(), (RegisterValues{{0x0b, 1}}));
  serviceDevices();  // the device lets go of the completed program
  // A re-run program is held by its callers only; dropping it while it runs
  // cancels what it still has pending.
  impl->restart();
  dev->cancelled.clear();
  p.clear();
  EXPECT_EQ(dev->pendingCount(), 0u);
  EXPECT_EQ(dev->cancelled.size(), 2u);
}

TEST_F(Fixture, RerunByTagTouchesOnlyThisDeviceAndThatTag) {
  auto* other = new FakeDevice("fake:B");
  DeviceRef otherRef = DeviceRef::adopt(other);
  dev->registers[0x0b] = 10;
  other->registers[0x0b] = 20;
  auto tagged = run("r0x0b", "exposure");
  auto untagged = run("r0x0b");
  auto otherTagged = other->runRegisterProgram("exposure", parseRegisterProgram("r0x0b"));
  int nTagged = 0, nUntagged = 0, nOther = 0;
  auto w1 = counter(tagged, &nTagged), w2 = counter(untagged, &nUntagged), w3 = counter(otherTagged, &nOther);
  ASSERT_TRUE(tickUntil([&] { return tagged.isReady() && untagged.isReady() && otherTagged.isReady(); }));
  EXPECT_EQ(dev->runningProgramCount(), 0u);  // retired; re-run relies on the callers' handles

  dev->registers[0x0b] = 11;
  other->registers[0x0b] = 21;
  const std::size_t otherSubs = other->submissions.size();
  dev->rerunRegisterPrograms("exposure");
  EXPECT_FALSE(tagged.isReady());
  EXPECT_TRUE(untagged.isReady());
  EXPECT_EQ(other->submissions.size(), otherSubs);
  ASSERT_TRUE(tickUntil([&] { return tagged.isReady(); }));
  EXPECT_EQ(tagged.value(), (RegisterValues{{0x0b, 11}}));
  EXPECT_EQ(untagged.value(), (RegisterValues{{0x0b, 10}}));
  EXPECT_EQ(otherTagged.value(), (RegisterValues{{0x0b, 20}}));
  EXPECT_EQ(nTagged, 2);
  EXPECT_EQ(nUntagged, 1);
  EXPECT_EQ(nOther, 1);

  dev->rerunAllRegisterPrograms();
  ASSERT_TRUE(tickUntil([&] { return tagged.isReady() && untagged.isReady(); }));
  EXPECT_EQ(untagged.value(), (RegisterValues{{0x0b, 11}}));
  EXPECT_EQ(nTagged, 3);
  EXPECT_EQ(nUntagged, 2);
  EXPECT_EQ(nOther, 1);
}

}  // namespace
