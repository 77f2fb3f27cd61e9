/*
 * Tests the GRAY8 to YUV420 CPU converter and the threaded converter it is built on. submit
 * returns job numbers counting up from 1, and completions are collected while tickUntil or
 * runMainTick pump the main thread. Completions come back in job order even when workers finish
 * out of order. A cancelled job never completes, and a destroyed converter delivers nothing more,
 * even when it is destroyed inside one of its own completions.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/async/main_tick.h"
#include "core/image/yuv420_cpu_converter.h"
#include "tests/support/pump.h"

namespace {

using Delivered = std::vector<std::pair<int, Image>>;

// The completion appends to `into` by reference, so the vector must outlive every completion the
// converter may still call.
ImageConverter::Completion collect(Delivered& into) {
  return [&into](int job, const Image& image) { into.emplace_back(job, image); };
}

std::vector<int> jobsOf(const Delivered& d) {
  std::vector<int> jobs;
  for (const auto& [job, image] : d) jobs.push_back(job);
  return jobs;
}

Image grayPattern(int w, int h, const ImageRegions& regions = {}) {
  Image gray = Image::create(GRAY8, w, h, regions);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) gray.plane(0)[y * gray.stride(0) + x] = std::uint8_t(x * 3 + y * 7);
  return gray;
}

bool allBytes(const std::uint8_t* p, std::size_t n, std::uint8_t value) {
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

// Y is a byte copy of the grey plane at the same stride. Each chroma plane has 752 / 2 = 376 bytes
// per row rounded up to 384, and 2400 / 2 = 1200 rows, all 128, with the regions carried over.
TEST(YUV420CPUConverter, CameraFrameGetsItsGreyAsYAndNeutralHalfSizeChroma) {
  ImageRegions regions;
  for (int i = 0; i < 5; ++i) regions.push_back({0, i * 480, 752, 480});
  Image gray = grayPattern(752, 2400, regions);

  std::unique_ptr<ImageConverter> converter = ImageConverterFactory::lookup("local", GRAY8, YUV420);
  ASSERT_TRUE(converter);
  Delivered done;
  EXPECT_EQ(converter->submit(gray, collect(done)), 1);
  EXPECT_EQ(converter->submit(gray, collect(done)), 2);
  ASSERT_TRUE(tickUntil([&] { return done.size() == 2; }));
  EXPECT_EQ(jobsOf(done), (std::vector<int>{1, 2}));

  Image yuv = done[0].second;
  ASSERT_EQ(yuv.format(), YUV420);
  EXPECT_EQ(yuv.width(), 752);
  EXPECT_EQ(yuv.height(), 2400);
  EXPECT_EQ(yuv.regions(), regions);
  EXPECT_EQ(yuv.stride(0), gray.stride(0));
  EXPECT_EQ(std::memcmp(yuv.plane(0), gray.plane(0), std::size_t(752) * 2400), 0);
  EXPECT_NE(yuv.plane(0), gray.plane(0)) << "Y is a copy";
  for (int i : {1, 2}) {
    EXPECT_EQ(yuv.stride(i), 384);
    EXPECT_TRUE(allBytes(yuv.plane(i), std::size_t(384) * 1200, 128)) << "plane " << i;
  }
}

// Chroma stride is half the width rounded down, then rounded up to 16: 750 gives 375 then 384, 34
// gives 17 then 32, 33 gives 16, and 1 gives 0; only height / 2 rows, rounded down, are checked.
TEST(YUV420CPUConverter, ChromaRowsAreHalfTheWidthRoundedUpTo16) {
  struct Case {
    int width, height, chromaStride, chromaRows;
  } cases[] = {{750, 480, 384, 240}, {34, 5, 32, 2}, {32, 4, 16, 2}, {33, 3, 16, 1}, {1, 1, 0, 0}};
  for (const Case& c : cases) {
    Image gray = grayPattern(c.width, c.height);
    Image yuv = ImageConverter_GRAY8_to_YUV420::toYUV420(gray);
    EXPECT_EQ(yuv.stride(1), c.chromaStride) << c.width;
    EXPECT_EQ(yuv.stride(2), c.chromaStride) << c.width;
    EXPECT_TRUE(allBytes(yuv.plane(1), std::size_t(c.chromaStride) * std::size_t(c.chromaRows), 128)) << c.width;
    for (int y = 0; y < c.height; ++y)
      EXPECT_EQ(std::memcmp(yuv.plane(0) + y * yuv.stride(0), gray.plane(0) + y * gray.stride(0), std::size_t(c.width)),
                0);
  }
  // Only GRAY8 input is accepted; RGB24 throws invalid_argument.
  EXPECT_THROW(ImageConverter_GRAY8_to_YUV420::toYUV420(Image::create(RGB24, 4, 4)), std::invalid_argument);
}

// Three workers; the first job is held until the other two are converted,
// so it finishes last.
class FirstJobLast : public ThreadedCPUConverter {
 public:
  FirstJobLast() : ThreadedCPUConverter(3) {}
  // shutdown runs here while mutex_ and converted_ still exist, because convertImage on a worker
  // uses them and the base part is destroyed only after these members are gone.
  ~FirstJobLast() override { shutdown(); }

 protected:
  Image convertImage(const Image& input) override {
    std::unique_lock<std::mutex> lock(mutex_);
    // Width 1 marks the first job, which waits until both other conversions have counted.
    if (input.width() == 1) converted_.wait(lock, [&] { return count_ == 2; });
    ++count_;
    converted_.notify_all();
    // The input is returned unchanged, so the delivered width shows which job it was.
    return input;
  }

 private:
  std::mutex mutex_;
  std::condition_variable converted_;
  int count_ = 0;  // guarded by mutex_
};

TEST(ThreadedCPUConverter, DeliversInJobOrderWhenAnEarlierJobFinishesLast) {
  FirstJobLast converter;
  Delivered done;
  for (int w = 1; w <= 3; ++w) converter.submit(Image::create(GRAY8, w, 1), collect(done));
  ASSERT_TRUE(tickUntil([&] { return done.size() == 3; }));
  EXPECT_EQ(jobsOf(done), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(done[0].second.width(), 1);
}

TEST(ThreadedCPUConverter, CancelledJobNeverCompletesAndLaterOnesStillDo) {
  FirstJobLast converter;
  Delivered done;
  for (int w = 1; w <= 3; ++w) converter.submit(Image::create(GRAY8, w, 1), collect(done));
  // Job 1 is still blocked when it is cancelled; jobs 2 and 3 must arrive without waiting for it.
  converter.cancel(1);
  ASSERT_TRUE(tickUntil([&] { return done.size() == 2; }));
  EXPECT_EQ(jobsOf(done), (std::vector<int>{2, 3}));

  ImageConverter_GRAY8_to_YUV420 yuv;
  Delivered more;
  for (int i = 0; i < 4; ++i) yuv.submit(grayPattern(16, 4), collect(more));
  yuv.cancel(3);
  yuv.cancel(99);  // never submitted: ignored
  ASSERT_TRUE(tickUntil([&] { return more.size() == 3; }));
  // One more tick after the three completions lets a late completion for job 3 show up if it were
  // still queued.
  runMainTick();
  EXPECT_EQ(jobsOf(more), (std::vector<int>{1, 2, 4}));
}

TEST(ThreadedCPUConverter, DestroyedConverterCallsNoMoreCompletions) {
  // Destroyed with jobs queued and running: nothing is delivered later.
  Delivered done;
  {
    ImageConverter_GRAY8_to_YUV420 converter;
    for (int i = 0; i < 8; ++i) converter.submit(grayPattern(752, 480), collect(done));
  }
  // Runs any completion queued before destruction; there must be none.
  runMainTick();
  EXPECT_TRUE(done.empty());

  // Destroyed by its own first completion, in the middle of a delivery.
  auto converter = std::make_unique<ImageConverter_GRAY8_to_YUV420>();
  int calls = 0;
  for (int i = 0; i < 3; ++i)
    converter->submit(grayPattern(8, 2), [&](int, const Image&) {
      ++calls;
      // Resetting the pointer destroys the converter in the middle of this delivery; the other two
      // completions must never run, so calls stays 1.
      converter.reset();
    });
  ASSERT_TRUE(tickUntil([&] { return calls > 0; }));
  runMainTick();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(converter);
}

}  // namespace
