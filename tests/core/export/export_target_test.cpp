// The export target on real files: replace and append, the pending limit,
// a file replaced while its first write still waits for the disk, and the
// wait of its destruction.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

// Every entry of `dir`, hidden ones (temporary files) included, sorted.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

  // A file appended to is whole only when the run is: until then the file
  // in place keeps its last whole content.
  target.writeFile("a/b/c.txt", true, bytes("+more"));
  ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  EXPECT_EQ(slurp(base + "/a/b/c.txt"), "first");
  target.finish();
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
  target.finish();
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

// The first failure stops the target: it is counted and said once, and
// nothing more is written.
TEST(ExportTarget, TheFirstFailureIsNamedAndStopsTheTarget) {
  const std::string base = testHome() + "/out";
  std::filesystem::create_directories(base + "/taken");
  std::ofstream(base + "/plain") << "x";
  struct Case {
    const char* path;
    const char* reason;
  };
  for (const Case& c : {Case{"taken", "taken: Is a directory"},  // a directory stands there
                        Case{"plain/below.bin", "cannot create " }}) {  // a file stands where a directory should
    SCOPED_TRACE(c.path);
    RecordExportTarget target(base);
    target.writeFile(c.path, false, bytes("x"));
    target.writeFile("fine.bin", false, bytes("x"));
    EXPECT_EQ(target.failures(), 1);
    EXPECT_TRUE(target.failed());
    EXPECT_NE(target.firstFailure().find(c.reason), std::string::npos) << target.firstFailure();
    EXPECT_EQ(target.pendingWrites(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(base + "/fine.bin"));
}

// A run that ends before a file appended to is finished leaves no trace of
// it; nor does a write that fails. Every file is whole or absent.
TEST(ExportTarget, UnfinishedAndFailedFilesLeaveNothingBehind) {
  const std::string base = testHome() + "/out";
  {
    RecordExportTarget target(base);
    target.writeFile("video.bin", false, bytes("header"));
    target.writeFile("video.bin", true, bytes("+chunk"));
    target.writeFile("image.bin", false, bytes("whole"));
  }
  EXPECT_EQ(filesIn(base), std::vector<std::string>{"image.bin"});
}

// Temporaries a killed run left (nobody holds their lock) go when a later
// run first writes into their directory; those a live writer holds, files
// just made, and other hidden files stay.
TEST(ExportTarget, StaleTemporariesOfAKilledRunAreRemoved) {
  const std::string dir = testHome() + "/out/take/images";
  std::filesystem::create_directories(dir);
  auto make = [&](const std::string& name, bool old) {
    std::ofstream(dir + "/" + name) << "partial";
    if (old)
      std::filesystem::last_write_time(dir + "/" + name,
                                       std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
  };
  make(".7.png.0123456789abcdef", true);   // a killed run's
  make(".track.mkv.fedcba9876543210", true);
  make(".8.png.00000000000000aa", true);   // a live writer's (locked below)
  make(".9.png.00000000000000bb", false);  // just made, perhaps not locked yet
  make(".hidden", true);
  make(".10.png.not-hex-digits!", true);
  const int live = ::open((dir + "/.8.png.00000000000000aa").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  {
    RecordExportTarget target(testHome() + "/out");
    target.writeFile("take/images/1.png", false, bytes("one"));
    ASSERT_TRUE(tickUntil([&] { return target.pendingWrites() == 0; }));
  }
  ::close(live);
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{".10.png.not-hex-digits!", ".8.png.00000000000000aa",
                                                    ".9.png.00000000000000bb", ".hidden", "1.png"}));
}
