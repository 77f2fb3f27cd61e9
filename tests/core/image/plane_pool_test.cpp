#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/image/image.h"
#include "core/image/image_frame.h"
#include "core/image/plane_pool.h"

namespace {

// The camera's capture: 752 x 2400 GRAY8 without row padding.
constexpr int kWidth = 752;
constexpr int kHeight = 2400;
constexpr std::size_t kBlock = 1 << 20;

Image capture() { return Image::create(GRAY8, kWidth, kHeight, kWidth); }

TEST(PlanePool, BlockComesBackWhenTheLastImageGoesOnWhicheverThread) {
  Image first = capture();
  std::uint8_t* block = first.plane(0);
  Image shared = first;  // a second handle: the block stays taken
  first = Image();
  EXPECT_NE(capture().plane(0), block);  // (that one is released at once and comes back idle)
  shared = Image();
  EXPECT_EQ(capture().plane(0), block);

  // Released by a worker thread, handed out again on this one, and back.
  Image travelling = capture();
  block = travelling.plane(0);
  std::thread([image = std::move(travelling)]() mutable { image = Image(); }).join();
  Image again = capture();
  EXPECT_EQ(again.plane(0), block);
  std::uint8_t* other = nullptr;
  std::thread([&other] { other = capture().plane(0); }).join();
  EXPECT_NE(other, block);  // still held by `again`
}

TEST(PlanePool, HeldBlocksAreNeverHandedOutAndKeepTheirPixels) {
  Image kept = capture();
  std::memset(kept.plane(0), 0x5A, std::size_t(kWidth) * kHeight);
  ImageFrame holder;
  holder.image = kept;  // a consumer's frame (a pending write, the display)
  kept = Image();

  std::set<std::uint8_t*> handedOut;
  std::vector<Image> others;
  for (int i = 0; i < 20; ++i) {
    others.push_back(capture());
    handedOut.insert(others.back().plane(0));
    std::memset(others.back().plane(0), i, std::size_t(kWidth) * kHeight);
    if (i % 3 == 0) others.clear();  // blocks come back and go out again meanwhile
  }
  EXPECT_EQ(handedOut.count(holder.image.plane(0)), 0u);
  const std::uint8_t* p = holder.image.plane(0);
  EXPECT_TRUE(std::all_of(p, p + std::size_t(kWidth) * kHeight, [](std::uint8_t v) { return v == 0x5A; }));
}

// Frames made on one thread, read and dropped on another, as the camera's I/O
// thread and the stitch worker do: no block is ever held by two frames.
TEST(PlanePool, BlocksPassBetweenThreadsWithoutSharing) {
  std::mutex lock;
  std::condition_variable ready;
  std::deque<Image> queue;
  bool done = false;
  std::atomic<int> clashes{0};
  std::thread consumer([&] {
    while (true) {
      std::unique_lock<std::mutex> g(lock);
      ready.wait(g, [&] { return done || !queue.empty(); });
      if (queue.empty()) return;
      Image image = std::move(queue.front());
      queue.pop_front();
      g.unlock();
      const std::uint8_t mark = image.plane(0)[0];
      for (std::size_t i = 0; i < std::size_t(kWidth) * kHeight; i += 4096)
        if (image.plane(0)[i] != mark) ++clashes;
    }
  });
  for (int i = 0; i < 200; ++i) {
    Image image = capture();
    std::memset(image.plane(0), i & 0xFF, std::size_t(kWidth) * kHeight);
    {
      std::lock_guard<std::mutex> g(lock);
      queue.push_back(std::move(image));
    }
    ready.notify_one();
  }
  {
    std::lock_guard<std::mutex> g(lock);
    done = true;
  }
  ready.notify_one();
  consumer.join();
  EXPECT_EQ(clashes.load(), 0);
}

TEST(PlanePool, BurstBeyondTheBoundIsGivenBack) {
  PlanePool::Limits limits;
  limits.maxIdlePerSize = 4;
  limits.reservePerSize = 2;
  limits.trimPeriod = std::chrono::hours(1);  // trims only when asked
  PlanePool pool(limits);

  std::vector<std::uint8_t*> burst;
  for (int i = 0; i < 10; ++i) burst.push_back(pool.acquire(kBlock));
  EXPECT_EQ(pool.figures().allocated, 10u);
  for (std::uint8_t* b : burst) pool.release(b);
  // Four stay for the next frames, the rest went back at once.
  EXPECT_EQ(pool.idleBlocks(kBlock), 4u);
  EXPECT_EQ(pool.figures().freed, 6u);
  EXPECT_EQ(pool.figures().liveBlocks, 0u);

  // In steady use (one block out at a time) trims keep what was needed plus
  // the reserve: only blocks idle through two whole periods go.
  pool.trim();
  for (int period = 0; period < 2; ++period) {
    for (int i = 0; i < 5; ++i) pool.release(pool.acquire(kBlock));
    pool.trim();
  }
  EXPECT_EQ(pool.idleBlocks(kBlock), 3u);  // one in use, two in reserve
  EXPECT_EQ(pool.figures().reused, 10u);

  // A size nobody asks for any more is given back completely.
  pool.trim();
  EXPECT_EQ(pool.idleBlocks(kBlock), 0u);
  EXPECT_EQ(pool.figures().freed, 10u);
  EXPECT_EQ(pool.figures().idleBytes, 0u);
}

TEST(PlanePool, TrimsByItselfEachPeriodAndBoundsIdleBytes) {
  auto now = std::chrono::steady_clock::time_point();
  PlanePool::Limits limits;
  limits.maxIdleBytes = 3 * kBlock;
  limits.trimPeriod = std::chrono::seconds(3);
  PlanePool pool(limits, [&now] { return now; });

  std::vector<std::uint8_t*> held;
  for (int i = 0; i < 5; ++i) held.push_back(pool.acquire(kBlock));
  held.push_back(pool.acquire(2 * kBlock));
  for (std::uint8_t* b : held) pool.release(b);
  EXPECT_EQ(pool.figures().idleBytes, 3 * kBlock);  // the larger block did not fit

  // A different size keeps being used; the idle 1 MiB blocks go after two
  // periods, the second without a request.
  for (int step = 0; step < 2; ++step) {
    now += std::chrono::seconds(3);
    pool.release(pool.acquire(2 * kBlock));
  }
  EXPECT_EQ(pool.idleBlocks(kBlock), 0u);
  EXPECT_EQ(pool.idleBlocks(2 * kBlock), 1u);
}

TEST(PlanePool, SmallBlocksAreAlignedButNotPooled) {
  PlanePool pool;
  std::uint8_t* small = pool.acquire(100);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small) % 4096, 0u);
  pool.release(small);
  EXPECT_EQ(pool.figures().allocated, 0u);
  EXPECT_EQ(pool.figures().idleBlocks, 0u);
  EXPECT_EQ(pool.acquire(0), nullptr);
  pool.release(nullptr);
}

}  // namespace
