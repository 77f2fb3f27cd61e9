/*
 * Tests the two converter registries. Storage converters are looked up by source and target
 * storage kind; image converters by storage kind and source and target formats. A test storage
 * kind holds packed GRAY8 pixels and counts live instances. Its downloader to "local" runs each
 * job on a thread of its own, so Image::local() must wait for a completion from elsewhere, while a
 * broken downloader answers with a storage that is not local. The tests cover exact-key lookup,
 * factory scoping and replacement, local() converting only its own handle, failures thrown without
 * losing the image, and convert() waiting for a completion made inside submit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/image/image_converter.h"
#include "core/image/image_storage_converter.h"

namespace {

// Pixels held somewhere other than CPU planes, like a texture or an OpenCL
// image: a packed GRAY8 buffer, of kind "testbuf" unless told otherwise.
class TestBufferStorage : public ImageStorage {
 public:
  // Constructions minus destructions, so a test can see that the remote storage was freed.
  static std::atomic<int> live;

  // Pixels start as w × h zero bytes.
  TestBufferStorage(std::int32_t w, std::int32_t h, const ImageRegions& regions, const char* kind = "testbuf")
      : ImageStorage(kind), pixels(std::size_t(w) * h), w_(w), h_(h), regions_(regions) {
    ++live;
  }
  ~TestBufferStorage() override { --live; }
  ImageFormat format() const override { return GRAY8; }
  std::int32_t width() const override { return w_; }
  std::int32_t height() const override { return h_; }
  ImageRegions& regions() override { return regions_; }
  const ImageRegions& regions() const override { return regions_; }

  std::vector<std::uint8_t> pixels;  // packed rows

 private:
  std::int32_t w_, h_;
  ImageRegions regions_;
};
std::atomic<int> TestBufferStorage::live{0};

// Downloads on a thread of its own, so the synchronous wrapper really waits
// for a completion that arrives from elsewhere.
class TestBuffer_to_LocalImageStorage : public ImageStorageConverter {
 public:
  // Joining every worker lets pending completions finish before the converter goes away.
  ~TestBuffer_to_LocalImageStorage() override {
    for (std::thread& t : workers_) t.join();
  }
  int submit(std::shared_ptr<ImageStorage> source, Completion completion) override {
    // Job numbers start at 1 and rise by one per submit.
    const int job = ++jobs_;
    // The captured shared_ptr keeps the source alive until the copy ends.
    workers_.emplace_back([source, completion, job] {
      // Registered only for "testbuf", so the source is taken to be a TestBufferStorage.
      const auto& src = static_cast<const TestBufferStorage&>(*source);
      auto out = std::make_unique<LocalImageStorage>(GRAY8, src.width(), src.height());
      for (int y = 0; y < src.height(); ++y)
        std::memcpy(out->plane(0) + y * out->stride(0), src.pixels.data() + y * src.width(), src.width());
      out->regions() = src.regions();
      completion(job, std::move(out));
    });
    return job;
  }
  void cancel(int) override {}

 private:
  int jobs_ = 0;
  std::vector<std::thread> workers_;
};

// Answers with a storage that is not local.
class Broken_to_LocalImageStorage : public ImageStorageConverter {
 public:
  int submit(std::shared_ptr<ImageStorage>, Completion completion) override {
    // A TestBufferStorage has kind "testbuf", not "local", so local() must reject this answer.
    completion(0, std::make_unique<TestBufferStorage>(1, 1, ImageRegions{}));
    return 0;
  }
  void cancel(int) override {}
};

// Registered when the program loads, before any test runs.
ImageStorageConverterFactory_<TestBuffer_to_LocalImageStorage> testbufDownload("testbuf", "local");
ImageStorageConverterFactory_<Broken_to_LocalImageStorage> brokenDownload("broken", "local");

Image makeTestBufferImage(std::int32_t w, std::int32_t h, const ImageRegions& regions = {}) {
  auto s = std::make_unique<TestBufferStorage>(w, h, regions);
  // Pixel i holds i × 7 truncated to a byte, e.g. i = 25 gives 175.
  for (std::size_t i = 0; i < s->pixels.size(); ++i) s->pixels[i] = static_cast<std::uint8_t>(i * 7);
  return Image(std::move(s));
}

TEST(ImageStorageConverter, LookupNeedsTheExactPair) {
  EXPECT_NE(ImageStorageConverterFactory::lookup("testbuf", "local"), nullptr);
  EXPECT_EQ(ImageStorageConverterFactory::lookup("local", "testbuf"), nullptr);
  EXPECT_EQ(ImageStorageConverterFactory::lookup("testbuf", "gltex"), nullptr);
  EXPECT_EQ(ImageStorageConverterFactory::lookup("clbuf", "local"), nullptr);  // not linked in here
}

TEST(ImageStorageConverter, FactoriesUnregisterAndLaterOnesReplace) {
  {
    ImageStorageConverterFactory_<Broken_to_LocalImageStorage> first("scoped", "local");
    EXPECT_NE(ImageStorageConverterFactory::lookup("scoped", "local"), nullptr);
    {
      // A second factory for the same pair replaces the first in lookups.
      ImageStorageConverterFactory_<TestBuffer_to_LocalImageStorage> second("scoped", "local");
      auto converter = ImageStorageConverterFactory::lookup("scoped", "local");
      EXPECT_NE(dynamic_cast<TestBuffer_to_LocalImageStorage*>(converter.get()), nullptr);
    }
    // the replaced factory is no longer registered; destroying it must not
    // take out a newer one either
    EXPECT_EQ(ImageStorageConverterFactory::lookup("scoped", "local"), nullptr);
  }
  EXPECT_EQ(ImageStorageConverterFactory::lookup("scoped", "local"), nullptr);
}

TEST(ImageStorageConverter, LocalOfALocalImageIsItself) {
  Image img = Image::create(GRAY8, 8, 8);
  ImageStorage* before = img.storage();
  // On local storage, local() returns the storage itself and converts nothing.
  EXPECT_EQ(img.local(), before);
  EXPECT_EQ(img.storage(), before);
}

TEST(ImageStorageConverter, LocalConvertsInThisHandleOnly) {
  const ImageRegions regions = {{0, 0, 20, 3}};
  Image remote = makeTestBufferImage(20, 6, regions);
  // `other` shares the remote storage, and must keep it after `remote` converts.
  Image other = remote;

  LocalImageStorage* l = remote.local();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(remote.storage(), l);
  EXPECT_EQ(remote.storage()->kind(), "local");
  EXPECT_EQ(other.storage()->kind(), "testbuf");
  // Width 20 is padded to a 32-byte row, so offset 32 + 5 is row 1, column 5, packed index 25.
  EXPECT_EQ(remote.stride(0), 32);
  EXPECT_EQ(remote.regions(), regions);
  EXPECT_EQ(remote.plane(0)[32 + 5], static_cast<std::uint8_t>(25 * 7));  // row 1, column 5
  // A second call reuses the copy and does not download again.
  EXPECT_EQ(remote.local(), l);  // converted once

  // Releasing the last handle of the remote storage leaves the local copy intact.
  other = Image();
  EXPECT_EQ(TestBufferStorage::live.load(), 0);
  // Row 5, column 19 is packed index 5 × 20 + 19 = 119.
  EXPECT_EQ(remote.plane(0)[5 * 32 + 19], static_cast<std::uint8_t>(119 * 7));
}

TEST(ImageStorageConverter, LocalWithoutAWorkingConverterFailsAndKeepsTheImage) {
  // "nowhere" has no registered converter; "broken" has Broken_to_LocalImageStorage.
  for (const char* kind : {"nowhere", "broken"}) {  // no converter; one that answers wrongly
    Image img(std::make_unique<TestBufferStorage>(4, 3, ImageRegions{}, kind));
    ImageStorage* before = img.storage();
    try {
      // The runtime_error's message must name the kind.
      img.local();
      ADD_FAILURE() << kind << ": local() succeeded";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(kind), std::string::npos) << e.what();
    }
    // After the failure the handle still points at its original storage.
    EXPECT_EQ(img.storage(), before);
    EXPECT_EQ(img.width(), 4);
  }
}

// Works on the calling thread: completes job 0 before submit returns.
class Gray_to_RGB : public ImageConverter {
 public:
  int submit(const Image& image, Completion completion) override {
    // A copy of the handle, so `in` can be read through a non-const image.
    Image in = image;
    Image out = Image::create(RGB24, in.width(), in.height(), in.regions());
    for (int y = 0; y < in.height(); ++y)
      for (int x = 0; x < in.width(); ++x)
        std::memset(out.plane(0) + y * out.stride(0) + 3 * x, in.plane(0)[y * in.stride(0) + x], 3);
    completion(0, out);
    return 0;
  }
  void cancel(int) override {}
};

// Registered only for GRAY8 to RGB24 on "local" storage.
ImageConverterFactory_<Gray_to_RGB> grayToRgb("local", GRAY8, RGB24);

TEST(ImageConverter, LookupNeedsTheExactKey) {
  EXPECT_NE(ImageConverterFactory::lookup("local", GRAY8, RGB24), nullptr);
  EXPECT_EQ(ImageConverterFactory::lookup("gltex", GRAY8, RGB24), nullptr);
  EXPECT_EQ(ImageConverterFactory::lookup("local", RGB24, GRAY8), nullptr);
  EXPECT_EQ(ImageConverterFactory::lookup("local", RGB24, YUV420), nullptr);
}

TEST(ImageConverter, ConvertWaitsForACompletionMadeInsideSubmit) {
  Image gray = Image::create(GRAY8, 5, 2, {{0, 0, 5, 2}});
  // A 5-byte row pads to a stride of 16, so 16 + 4 is row 1, column 4.
  gray.plane(0)[16 + 4] = 200;
  Image rgb = ImageConverterFactory::lookup("local", GRAY8, RGB24)->convert(gray);
  ASSERT_EQ(rgb.format(), RGB24);
  EXPECT_EQ(rgb.regions(), gray.regions());
  // Five RGB pixels are 15 bytes, padded to 16, so pixel 4 of row 1 spans 16 + 12 to 16 + 14.
  EXPECT_EQ(rgb.plane(0)[16 + 12], 200);
  EXPECT_EQ(rgb.plane(0)[16 + 14], 200);
}

}  // namespace
