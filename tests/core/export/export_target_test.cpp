// The export target on real files: replace and append, the pending limit,
// a file replaced while its first write still waits for the disk, and the
// wait of its destruction.
#include <gtest/gtest.h>
#include <dirent.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/export/record_export_target.h"
#include "core/record/async_file_io.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

std::shared_ptr<const RecordExportBuffer> bytes(const std::string& text) {
  return std::make_shared<RecordExportBuffer_vector_uchar>(std::vector<unsigned char>(text.begin(), text.end()));
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int openDescriptors() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/fd")) {
    while (::readdir(d)) ++n;
    ::closedir(d);
  }
  return n;
}

// Holds the file I/O worker while it lives: writes queue up.
struct HeldDisk {
  HeldDisk() { AsyncFileIO::instance().hold(true); }
  ~HeldDisk() { AsyncFileIO::instance().hold(false); }
};

}  // namespace

TEST(ExportTarget, ReplacesOrAppendsAndMakesTheDirectories) {
  const std::string base = testHome() + "/out";
  RecordExportTarget target(base);
  target.writeFile("a/b/c.txt", false, bytes("first"));
  target.writeFile("a/b/empty.txt", false, bytes(""));  // directories only
  target.writeFile("d/e.txt", false, nullptr);
  ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  EXPECT_EQ(slurp(base + "/a/b/c.txt"), "first");
  EXPECT_FALSE(std::filesystem::exists(base + "/a/b/empty.txt"));
  EXPECT_TRUE(std::filesystem::is_directory(base + "/d"));

  target.writeFile("a/b/c.txt", true, bytes("+more"));
  ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  EXPECT_EQ(slurp(base + "/a/b/c.txt"), "first+more");
  target.writeFile("a/b/c.txt", false, bytes("new"));
  ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  EXPECT_EQ(slurp(base + "/a/b/c.txt"), "new");
  EXPECT_EQ(target.filesWritten(), 3);
  EXPECT_EQ(target.failures(), 0);
}

// The same path written again (frames with equal index) before its first
// write reached the disk: the file ends with exactly the second content,
// not the tail of the longer first one, and appends after it follow it.
TEST(ExportTarget, AFileReplacedWhileItsWriteIsQueuedHoldsTheNewContent) {
  const std::string base = testHome() + "/out";
  RecordExportTarget target(base);
  {
    HeldDisk held;
    target.writeFile("f.bin", false, bytes("a much longer first content"));
    target.writeFile("f.bin", false, bytes("short"));
    target.writeFile("f.bin", true, bytes("+tail"));
    target.writeFile("g.bin", true, bytes("appended to nothing"));
    EXPECT_EQ(target.pendingWrites(), 4);
  }
  ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  EXPECT_EQ(slurp(base + "/f.bin"), "short+tail");
  EXPECT_EQ(slurp(base + "/g.bin"), "appended to nothing");
}

TEST(ExportTarget, FullAtTwentyPendingWritesAndFilesClosedWhenWritten) {
  const int before = openDescriptors();
  RecordExportTarget target(testHome() + "/out");
  {
    HeldDisk held;
    for (int i = 0; i < RecordExportTarget::kMaxPendingWrites - 1; ++i)
      target.writeFile(std::to_string(i) + ".bin", false, bytes("x"));
    EXPECT_FALSE(target.full());
    target.writeFile("last.bin", false, bytes("x"));
    EXPECT_TRUE(target.full());
  }
  ASSERT_TRUE(tickUntil([&] { return !target.full() && target.pendingWrites() == 0; }));
  // A long run must not hold one descriptor per file it wrote.
  EXPECT_EQ(openDescriptors(), before);
  EXPECT_EQ(target.filesWritten(), RecordExportTarget::kMaxPendingWrites);
}

// Nobody ticks: the destructor itself delivers the completions it waits for.
TEST(ExportTarget, DestructionWaitsForEveryWrite) {
  const std::string base = testHome() + "/out";
  const std::string big(3 << 20, 'z');
  {
    RecordExportTarget target(base);
    for (int i = 0; i < 5; ++i) target.writeFile(std::to_string(i) + ".bin", false, bytes(big));
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(std::filesystem::file_size(base + "/" + std::to_string(i) + ".bin"), big.size());
}

TEST(ExportTarget, UnwritableFilesAreReportedAndCounted) {
  const std::string base = testHome() + "/out";
  std::filesystem::create_directories(base + "/taken");
  RecordExportTarget target(base);
  target.writeFile("taken", false, bytes("x"));  // a directory stands there
  std::ofstream(base + "/plain") << "x";
  target.writeFile("plain/below.bin", false, bytes("x"));  // a file stands where a directory should
  EXPECT_EQ(target.failures(), 2);
  EXPECT_EQ(target.pendingWrites(), 0);
}
