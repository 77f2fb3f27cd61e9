// The asynchronous "gltex" -> "local" converter: snapshots on the main
// thread, reads on the download thread, delivery in job order by the poll.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/async/clock.h"
#include "core/gl/gl_color_proc.h"
#include "core/gl/gl_formats.h"
#include "core/gl/gl_hooks.h"
#include "core/gl/gl_texture_download.h"
#include "core/gl/gl_texture_storage.h"
#include "core/gl/gl_yuv420_convert.h"
#include "tests/core/gl/gl_test_context.h"
#include "tests/core/gl/photo_mosaic.h"
#include "tests/support/pump.h"
#include "tests/support/qt_pump.h"

namespace {

constexpr int kPatience = 30000;  // ms; the machine may be busy

// The texture as glReadPixels reads it from a framebuffer holding it: row 0
// first, rows packed.
std::vector<std::uint8_t> readPixels(const GLTextureImageRef& texture) {
  GLScope scope;
  const int bpp = bytesPerPixel(texture->format());
  std::vector<std::uint8_t> pixels(std::size_t(texture->width()) * std::size_t(texture->height()) * std::size_t(bpp));
  glBindFramebuffer(GL_FRAMEBUFFER, texture->renderTarget());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, texture->width(), texture->height(), glPixelFormat(texture->format()), GL_UNSIGNED_BYTE,
               pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return pixels;
}

// Whether plane `i` of `local` holds `packed`, `rowBytes` to a row.
bool sameRows(const LocalImageStorage& local, int i, const std::vector<std::uint8_t>& packed, std::size_t rowBytes) {
  const std::size_t rows = rowBytes ? packed.size() / rowBytes : 0;
  if (rows && !local.plane(i)) return false;
  for (std::size_t y = 0; y < rows; ++y)
    if (std::memcmp(local.plane(i) + y * std::size_t(local.stride(i)), packed.data() + y * rowBytes, rowBytes) != 0)
      return false;
  return true;
}

const GLTextureImageRef& planeTexture(const Image& image, int i) {
  return dynamic_cast<const GLTextureImage_ImageStorage&>(*image.storage()).plane(i);
}

GLTextureImageRef patternTexture(ImageFormat format, int width, int height) {
  GLTextureImageRef texture = GLTextureImage::create();
  texture->upload(*patternImage(format, width, height).local());
  return texture;
}

// What a converter delivered, in delivery order.
struct Deliveries {
  std::vector<int> order;
  std::vector<std::unique_ptr<ImageStorage>> results;

  ImageStorageConverter::Completion completion() {
    return [this](int job, std::unique_ptr<ImageStorage> s) {
      order.push_back(job);
      results.push_back(std::move(s));
    };
  }
  const LocalImageStorage& local(std::size_t i) const { return static_cast<const LocalImageStorage&>(*results[i]); }
};

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class GLTextureDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ensureTestGLContext()) << "no GL context (run under Xvfb)"; }
  void TearDown() override { holdThreadGLContexts(false); }

  // Submits and pumps the event loop and the core step until the
  // completion ran.
  static std::unique_ptr<ImageStorage> download(GLTextureImage_to_LocalImageStorage& converter, const Image& image) {
    std::unique_ptr<ImageStorage> result;
    bool done = false;
    converter.submit(image.sharedStorage(), [&](int, std::unique_ptr<ImageStorage> s) {
      result = std::move(s);
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }, kPatience));
    return result;
  }

  // A colour frame as the live screen makes it: the demosaiced photograph.
  Image colourFrame(int width, int height) {
    const cv::Mat photo = loadTestPhoto(width, height);
    if (photo.empty()) return Image();
    return proc_.process(bayerMosaic(photo), 1.177f, 1.268f, 1.645f, 0.02f, 1.0f, 1.97f, 1, 1);
  }

  GLColorProc proc_;
};

TEST_F(GLTextureDownloadTest, DemosaicedFrameEqualsGlReadPixelsByteForByte) {
  // 750 RGB pixels make rows of 2250 bytes: the download pads them to the
  // pack alignment (4).
  Image colour = colourFrame(750, 214);
  ASSERT_FALSE(colour.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  colour.setRegions({{0, 0, 375, 214}, {375, 0, 375, 214}});
  const std::vector<std::uint8_t> direct = readPixels(planeTexture(colour, 0));

  GLTextureImage_to_LocalImageStorage converter;
  std::unique_ptr<ImageStorage> result = download(converter, colour);
  auto* pixels = dynamic_cast<GLPixelBuffer_ImageStorage*>(result.get());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->kind(), "local");
  EXPECT_EQ(pixels->format(), RGB24);
  EXPECT_EQ(pixels->width(), 750);
  EXPECT_EQ(pixels->height(), 214);
  EXPECT_EQ(pixels->regions(), colour.regions());
  EXPECT_EQ(pixels->stride(0), 2252);
  EXPECT_TRUE(sameRows(*pixels, 0, direct, 750 * 3));
}

// Image::local() is the synchronous form: off the main thread it waits for
// the main thread's poll; on the main thread, which cannot wait for its own
// poll, it reads the texture directly.
TEST_F(GLTextureDownloadTest, LocalWorksOnAWorkerAndOnTheMainThread) {
  Image colour = colourFrame(320, 212);
  ASSERT_FALSE(colour.empty()) << kTestPhotoPath << " is missing (scripts/deps.sh installs it)";
  const std::vector<std::uint8_t> direct = readPixels(planeTexture(colour, 0));

  Image onWorker = colour;
  const LocalImageStorage* workerLocal = nullptr;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    workerLocal = onWorker.local();
    finished = true;
  });
  const bool done = pumpUntil([&] { return finished.load(); }, kPatience);
  if (!done) worker.detach();  // stuck waiting: the test fails below
  ASSERT_TRUE(done);
  worker.join();
  EXPECT_NE(dynamic_cast<const GLPixelBuffer_ImageStorage*>(workerLocal), nullptr);
  EXPECT_TRUE(sameRows(*workerLocal, 0, direct, 320 * 3));

  Image onMain = colour;
  const LocalImageStorage* mainLocal = onMain.local();
  ASSERT_NE(mainLocal, nullptr);
  EXPECT_TRUE(sameRows(*mainLocal, 0, direct, 320 * 3));
  EXPECT_EQ(colour.storage()->kind(), "gltex") << "each handle converts on its own";
}

TEST_F(GLTextureDownloadTest, YUV420TextureImageDownloadsAsThreePlanesWithPackAlignedRows) {
  GLYUV420_Convert toYUV;
  Image yuv = toYUV.convert(patternImage(RGB24, 90, 34));
  ASSERT_EQ(yuv.format(), YUV420);

  GLTextureImage_to_LocalImageStorage converter;
  std::unique_ptr<ImageStorage> result = download(converter, yuv);
  auto* pixels = dynamic_cast<GLPixelBuffer_ImageStorage*>(result.get());
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->format(), YUV420);
  const int strides[3] = {92, 48, 48};
  const std::size_t widths[3] = {90, 45, 45};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pixels->stride(i), strides[i]) << "plane " << i;
    EXPECT_TRUE(sameRows(*pixels, i, readPixels(planeTexture(yuv, i)), widths[i])) << "plane " << i;
  }
  EXPECT_EQ(converter.pool()->liveStorages(), 1u);
  result.reset();
  EXPECT_EQ(converter.pool()->liveStorages(), 0u);
  EXPECT_EQ(converter.pool()->freeUnits(), 3u) << "a destroyed result returns its units";
}

TEST_F(GLTextureDownloadTest, SameSizeReusesItsUnitAndANewSizeRebuildsItOnce) {
  const GLTextureImageRef texture = patternTexture(RGBA32, 64, 48);
  GLTextureImage_to_LocalImageStorage converter;
  const auto& pool = *converter.pool();

  testing::internal::CaptureStderr();
  std::unique_ptr<ImageStorage> first = download(converter, texture->toImage());
  ASSERT_TRUE(first);
  const std::uint8_t* buffer = static_cast<LocalImageStorage&>(*first).plane(0);
  EXPECT_EQ(pool.freeUnits(), 0u);
  first.reset();
  EXPECT_EQ(pool.freeUnits(), 1u);

  Image second = patternImage(RGBA32, 64, 48, 0, 5);
  texture->upload(*second.local());
  std::unique_ptr<ImageStorage> again = download(converter, texture->toImage());
  ASSERT_TRUE(again);
  EXPECT_EQ(pool.freeUnits(), 0u) << "taken from the free list";
  EXPECT_EQ(static_cast<LocalImageStorage&>(*again).plane(0), buffer) << "the same staging buffer";
  EXPECT_TRUE(sameRows(static_cast<LocalImageStorage&>(*again), 0, readPixels(texture), 64 * 4));
  again.reset();
  const std::string sameSize = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(sameSize, "texture download, force re-init"), 0u) << sameSize;

  testing::internal::CaptureStderr();
  texture->upload(*patternImage(RGBA32, 40, 30, 0, 7).local());
  std::unique_ptr<ImageStorage> resized = download(converter, texture->toImage());
  std::unique_ptr<ImageStorage> resizedAgain = download(converter, texture->toImage());
  const std::string newSize = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(newSize, "texture download, force re-init\n"), 1u) << newSize;
  ASSERT_TRUE(resized && resizedAgain);
  EXPECT_EQ(resized->width(), 40);
  EXPECT_TRUE(sameRows(static_cast<LocalImageStorage&>(*resized), 0, readPixels(texture), 40 * 4));
}

TEST_F(GLTextureDownloadTest, CompletionsArriveInJobOrderEvenWhenALaterJobIsReadyFirst) {
  const GLTextureImageRef texture = patternTexture(RGB24, 96, 64);
  const Image frame = texture->toImage();
  // Nothing to download: ready as soon as it is queued.
  const Image noPlanes(std::make_shared<GLTextureImage_ImageStorage>(GRAY8, 0, 0, ImageRegions{}, GLTextureImageRef()));

  GLTextureImage_to_LocalImageStorage converter;
  Deliveries d;
  holdThreadGLContexts(true);  // the download thread cannot finish job 1
  EXPECT_EQ(converter.submit(frame.sharedStorage(), d.completion()), 1);
  EXPECT_EQ(converter.submit(noPlanes.sharedStorage(), d.completion()), 2);
  // Job 3 comes from another thread: its snapshot waits for the main
  // thread.
  std::thread other([&] { EXPECT_EQ(converter.submit(frame.sharedStorage(), d.completion()), 3); });
  other.join();
  EXPECT_EQ(converter.submit(frame.sharedStorage(), d.completion()), 4);
  for (int i = 0; i < 3; ++i) converter.poll();
  EXPECT_TRUE(d.order.empty()) << "job 2 waits for job 1";

  holdThreadGLContexts(false);
  ASSERT_TRUE(pumpUntil([&] { return d.order.size() == 4; }, kPatience));
  EXPECT_EQ(d.order, (std::vector<int>{1, 2, 3, 4}));
  ASSERT_TRUE(d.results[0] && d.results[1] && d.results[2] && d.results[3]);
  EXPECT_EQ(d.local(1).plane(0), nullptr);
  for (std::size_t i : {0, 2, 3}) EXPECT_TRUE(sameRows(d.local(i), 0, readPixels(texture), 96 * 3)) << i;
}

TEST_F(GLTextureDownloadTest, DeliveriesArePostedWithoutAStepOrAPoll) {
  const GLTextureImageRef texture = patternTexture(GRAY8, 40, 16);
  const Image frame = texture->toImage();
  GLTextureImage_to_LocalImageStorage converter;
  Deliveries d;
  for (int i = 0; i < 2; ++i) converter.submit(frame.sharedStorage(), d.completion());
  // From another thread too: its snapshot is posted to this one.
  std::thread other([&] { converter.submit(frame.sharedStorage(), d.completion()); });
  other.join();
  // The download thread's context is made on this thread's event loop.
  ASSERT_TRUE(postsUntil([&] {
    QCoreApplication::processEvents();
    return d.order.size() == 3;
  }));
  EXPECT_EQ(d.order, (std::vector<int>{1, 2, 3}));
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(sameRows(d.local(i), 0, readPixels(texture), 40)) << i;
}

TEST_F(GLTextureDownloadTest, CancelledJobNeverCompletesAndItsUnitsComeBack) {
  const GLTextureImageRef texture = patternTexture(GRAY8, 50, 20);
  const Image frame = texture->toImage();
  GLTextureImage_to_LocalImageStorage converter;
  Deliveries d;
  holdThreadGLContexts(true);
  for (int i = 0; i < 3; ++i) converter.submit(frame.sharedStorage(), d.completion());
  converter.cancel(2);
  converter.cancel(42);  // never submitted
  converter.poll();      // drops job 2 while its download is still queued
  holdThreadGLContexts(false);
  ASSERT_TRUE(pumpUntil([&] { return d.order.size() == 2; }, kPatience));
  EXPECT_EQ(d.order, (std::vector<int>{1, 3}));

  d.results.clear();
  EXPECT_EQ(converter.pool()->freeUnits(), 3u);
  EXPECT_EQ(converter.pool()->liveStorages(), 0u);
  // The cancelled job's unit is handed out again once its read is over.
  std::unique_ptr<ImageStorage> later = download(converter, frame);
  ASSERT_TRUE(later);
  EXPECT_TRUE(sameRows(static_cast<LocalImageStorage&>(*later), 0, readPixels(texture), 50));
}

TEST_F(GLTextureDownloadTest, RateLinesArePrintedAtMostOncePerSecond) {
  const Image frame = patternTexture(GRAY8, 32, 8)->toImage();
  GLTextureImage_to_LocalImageStorage converter;
  testing::internal::CaptureStderr();
  // Download until the deliveries have fallen into three wall-clock seconds.
  std::set<std::uint64_t> seconds;
  int downloads = 0;
  const auto start = std::chrono::steady_clock::now();
  while (seconds.size() < 3 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kPatience)) {
    ASSERT_TRUE(download(converter, frame));
    seconds.insert(nowMicros() / 1000000);
    ++downloads;
  }
  const std::string text = testing::internal::GetCapturedStderr();
  const std::regex convertLine("convert fps: submit \\d+ complete \\d+");
  const std::regex downloadLine("download fps: submit \\d+ complete \\d+");
  int converts = 0, downloadLines = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    converts += std::regex_match(line, convertLine);
    downloadLines += std::regex_match(line, downloadLine);
  }
  // A fresh converter writes its line when a delivery starts a new second;
  // the process's download thread may also have counted a second before.
  EXPECT_GE(converts, 1) << text;
  EXPECT_LE(converts, int(seconds.size())) << text;
  EXPECT_GE(downloadLines, 1) << text;
  EXPECT_LE(downloadLines, int(seconds.size()) + 1) << text;
  EXPECT_GT(downloads, converts);
}

}  // namespace
