// ThreadedFilterImpl: order, the bounded input list under a busy worker,
// delivery on the main thread, priority, stop and join; and the blending
// stage built on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/async/function_future.h"
#include "core/async/value_future.h"
#include "core/pano/blending_stage.h"
#include "core/async/threaded_filter.h"
#include "core/async/worker_priority.h"
#include "tests/support/pump.h"

namespace {

// Lets the test hold the worker inside process.
struct Gate {
  // Guards entered, open and workerNice, which the worker thread writes and the test thread reads;
  // the priority test locks it before reading workerNice.
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  int entered = 0;
  int workerNice = 0;

  // Runs on the worker inside process: it counts the entry and records the worker's nice value
  // before waiting, so the test sees the worker arrive even while the gate is closed.
  void pass() {
    std::unique_lock<std::mutex> g(m);
    ++entered;
    workerNice = currentThreadNice();
    cv.wait(g, [this] { return open; });
  }
  void set(bool o) {
    { std::lock_guard<std::mutex> g(m); open = o; }
    // Notifying after the lock is released wakes a worker held in pass, which then rechecks open.
    cv.notify_all();
  }
  int enteredCount() {
    std::lock_guard<std::mutex> g(m);
    return entered;
  }
};

// Times ten; negative inputs give no result.
struct GateFilter {
  std::shared_ptr<Gate> gate;
  // The output is written even for a negative input, but returning false means no result is
  // delivered.
  bool process(const int& in, int& out) {
    gate->pass();
    out = in * 10;
    return in >= 0;
  }
};

using TestFilterImpl = ThreadedFilterImpl<GateFilter, int, int>;

// Members initialise in order: gate and source exist before impl is built from them, and listener
// is built last, after out.
struct Stage {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  ValueFuture_<int> source = makeValueFuture<int>();
  TestFilterImpl* impl = new TestFilterImpl(source, GateFilter{gate});
  Future_<int> out = Future_<int>::adopt(impl);
  std::vector<int> seen;
  std::vector<std::thread::id> threads;
  // Records each delivered value and the id of the thread that delivered it, which is the thread
  // pumping ticks.
  Future_<void> listener = functionFuture({out}, [this] {
    seen.push_back(out.value());
    threads.push_back(std::this_thread::get_id());
  }, false);
};

TEST(ThreadedFilter, DeliversEveryResultInOrderOnTheMainThread) {
  Stage s;
  std::vector<int> expected;
  for (int k = 1; k <= 20; ++k) {
    // Frames 7 and 14 become -7 and -14, so 18 of the 20 frames give a result.
    const int v = k % 7 == 0 ? -k : k;  // some frames give no result
    s.source.set(v);
    if (v >= 0) expected.push_back(v * 10);
    // Waiting until the worker has entered frame k before setting the next keeps the input list
    // from filling, so droppedFrames stays 0.
    ASSERT_TRUE(tickUntil([&] { return s.gate->enteredCount() == k; }));
  }
  ASSERT_TRUE(tickUntil([&] { return s.seen.size() == expected.size(); }));
  EXPECT_EQ(s.seen, expected);
  for (auto id : s.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_TRUE(s.out.isReady());
  EXPECT_EQ(s.out.value(), expected.back());
  EXPECT_EQ(s.impl->droppedFrames(), 0u);
  EXPECT_EQ(s.impl->processedFrames(), expected.size());
}

TEST(ThreadedFilter, BusyWorkerKeepsTheNewestThreeFrames) {
  Stage s;
  // With the gate closed, the worker stays blocked inside process on frame 0.
  s.gate->set(false);
  s.source.set(0);
  ASSERT_TRUE(tickUntil([&] { return s.gate->enteredCount() == 1; }));
  // Frames 1 to 4 queue behind frame 0; keeping the newest three (2, 3, 4) drops frame 1, so
  // results are 0, 20, 30, 40.
  for (int k = 1; k <= 4; ++k) s.source.set(k);
  EXPECT_EQ(s.impl->droppedFrames(), 1u);
  s.gate->set(true);
  ASSERT_TRUE(tickUntil([&] { return s.seen.size() == 4; }));
  EXPECT_EQ(s.seen, (std::vector<int>{0, 20, 30, 40}));

  // Whatever the worker manages to pick up in between, the newest frame arrives.
  for (int k = 5; k <= 9; ++k) s.source.set(k);
  ASSERT_TRUE(tickUntil([&] { return s.seen.back() == 90; }));
  EXPECT_GE(s.seen.size(), 7u);
  EXPECT_TRUE(std::is_sorted(s.seen.begin(), s.seen.end()));
  // Each of frames 0 to 9 is either delivered or dropped, never both.
  EXPECT_EQ(s.impl->droppedFrames() + s.seen.size(), 10u);
}

TEST(ThreadedFilter, WorkerRunsBelowNormalPriority) {
  Stage s;
  s.source.set(1);
  ASSERT_TRUE(tickUntil([&] { return s.seen.size() == 1; }));
  const int mainNice = currentThreadNice();
  // A nice value of 19 is already the lowest priority, so the worker cannot run below it.
  if (mainNice >= 19) GTEST_SKIP() << "already at the lowest priority";
  std::lock_guard<std::mutex> g(s.gate->m);
  EXPECT_GT(s.gate->workerNice, mainNice);
}

TEST(ThreadedFilter, DestructionStopsAndJoinsTheWorker) {
  auto s = std::make_unique<Stage>();
  std::shared_ptr<Gate> gate = s->gate;
  ValueFuture_<int> source = s->source;
  gate->set(false);
  source.set(0);
  ASSERT_TRUE(tickUntil([&] { return gate->enteredCount() == 1; }));
  source.set(1);
  source.set(2);
  gate->set(true);
  // The worker was blocked on frame 0 with frames 1 and 2 queued, so it can have entered at most
  // three frames before the join.
  s.reset();  // frames waiting or undelivered go with it

  EXPECT_EQ(gate.use_count(), 1);  // the filter went with the worker
  const int entered = gate->enteredCount();
  EXPECT_LE(entered, 3);
  source.set(3);
  tickFor(50);
  EXPECT_EQ(gate->enteredCount(), entered);
  EXPECT_TRUE(source.impl()->listeners().empty());
}

TEST(BlendingStage, StitchesRawFramesOnItsWorker) {
  ValueFuture_<ImageFrame> raw = makeValueFuture<ImageFrame>();
  BlendSettings s;
  s.overlap = {100, 100, 100, 100};
  Future_<ImageFrame> stage = makeBlendingStage(raw, CPUBlendingFilter(s));
  std::vector<ImageFrame> seen;
  Future_<void> listener = functionFuture({stage}, [&] { seen.push_back(stage.value()); }, false);

  ImageRegions regions;
  // Five 752x480 regions stacked give a 2400-row picture; with four overlaps of 100 the stitched
  // width is 5*752 - 4*100 = 3360.
  for (int i = 0; i < 5; ++i) regions.push_back({0, i * 480, 752, 480});
  Image picture = Image::create(GRAY8, 752, 2400, regions);
  // Every input byte is 77, so any pixel sampled from the blended result should read 77.
  std::fill_n(picture.plane(0), picture.stride(0) * 2400, 77);
  const UID uid = UID::create();
  for (int k = 0; k < 3; ++k) {
    ImageFrame f;
    f.source = "vexa5u3mt9v022:SIM0001";
    f.stream_uid = uid;
    f.timestamp = 1000 + k;
    f.index = k;
    f.image = picture;
    raw.set(f);
    ASSERT_TRUE(tickUntil([&] { return seen.size() == std::size_t(k + 1); }));
  }
  for (int k = 0; k < 3; ++k) {
    const ImageFrame& f = seen[k];
    EXPECT_EQ(f.index, k);
    EXPECT_EQ(f.timestamp, 1000 + k);
    EXPECT_EQ(f.source, "vexa5u3mt9v022:SIM0001");
    EXPECT_EQ(f.stream_uid, uid);
    EXPECT_EQ(f.image.width(), 3360);
    EXPECT_EQ(f.image.height(), 480);
    Image img = f.image;
    EXPECT_EQ(img.plane(0)[img.stride(0) * 240 + 1000], 77);
  }
}

}  // namespace
