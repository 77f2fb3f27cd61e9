#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/async/value_future.h"
#include "core/image/image_frame.h"
#include "tests/support/pump.h"

namespace {

// A storage that counts its destructions, to see the last release happen once.
class CountingStorage : public ImageStorage {
 public:
  explicit CountingStorage(std::atomic<int>* destroyed) : ImageStorage("counting"), destroyed_(destroyed) {}
  ~CountingStorage() override { destroyed_->fetch_add(1); }
  ImageFormat format() const override { return GRAY8; }
  std::int32_t width() const override { return 1; }
  std::int32_t height() const override { return 1; }
  ImageRegions& regions() override { return regions_; }
  const ImageRegions& regions() const override { return regions_; }

 private:
  std::atomic<int>* destroyed_;
  ImageRegions regions_;
};

TEST(ImageFrame, DefaultFrameHasTagOneAndNoImage) {
  ImageFrame f;
  EXPECT_EQ(f.tag, 1);
  EXPECT_TRUE(f.source.empty());
  EXPECT_EQ(f.stream_uid.toString(), std::string(32, 'f'));
  EXPECT_TRUE(f.image.empty());
  EXPECT_EQ(f.image.storage(), nullptr);
  EXPECT_EQ(f.image.local(), nullptr);
  EXPECT_EQ(f.image.plane(0), nullptr);
  EXPECT_EQ(f.image.width(), 0);
}

TEST(ImageFrame, CopySharesTheImageAndComparesByIdentity) {
  ImageFrame a;
  a.source = "vexa5u3mt9v022:SIM0001";
  a.stream_uid = UID::fromText("stream");
  a.timestamp = 16666666;
  a.index = 1;
  a.image = Image::create(GRAY8, 752, 2400);

  ImageFrame b = a;
  EXPECT_EQ(b.image.plane(0), a.image.plane(0));
  EXPECT_EQ(a.image.useCount(), 2);
  EXPECT_EQ(a, b);

  b.image = a.image.clone();  // same header, other pixels
  EXPECT_NE(a, b);
  EXPECT_EQ(a.image.useCount(), 1);
  b.image = a.image;
  b.index = 2;
  EXPECT_NE(a, b);
}

// Handles of one frame are copied and released on several threads at once;
// the storage must be destroyed exactly once, by the last release.
TEST(ImageFrame, HandlesAreCountedAcrossThreads) {
  std::atomic<int> destroyed{0};
  ImageFrame frame;
  frame.image = Image(std::make_unique<CountingStorage>(&destroyed));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([copy = frame] {
      for (int i = 0; i < 20000; ++i) {
        ImageFrame local = copy;
        ImageFrame again = local;
        again.image = Image();
      }
    });
  frame = ImageFrame();  // the main thread lets go while the workers still copy
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(destroyed.load(), 1);
}

// The usual road: a worker fills a frame and posts it to a main-thread future.
TEST(ImageFrame, FramePostedFromAWorkerArrivesWithItsPixels) {
  ValueFuture_<ImageFrame> latest = makeValueFuture<ImageFrame>();
  std::thread producer([latest] {
    ImageFrame f;
    f.index = 7;
    f.image = Image::create(GRAY8, 16, 2);
    f.image.plane(0)[17] = 99;
    latest.post(f);
  });
  ASSERT_TRUE(tickUntil([&] { return latest.impl()->isReady(); }));
  producer.join();
  ImageFrame got = latest.impl()->get();
  EXPECT_EQ(got.index, 7);
  EXPECT_EQ(got.image.plane(0)[17], 99);
  EXPECT_EQ(got.image.useCount(), 2);  // the future and this copy
}

}  // namespace
