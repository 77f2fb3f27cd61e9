// Takes and exports on real file systems that are full or read-only (a small
// tmpfs mounted for the test). Reading a take never needs to write, so every
// intact take is listed, verified and exported from either; an export to a
// full disk is refused up front, or stops at its first failed file with the
// reason, and leaves only whole files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>

#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "core/record/track_list_future.h"
#include "core/record/track_verify.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/scratch_mount.h"
#include "tests/support/temp_home.h"

namespace {

// Every entry below `dir` (hidden ones too) with its size.
std::map<std::string, std::uintmax_t> snapshot(const std::string& dir) {
  std::map<std::string, std::uintmax_t> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    out[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
  return out;
}

// A take closed by its recorder, `frames` frames of `w` x `h`.
RecordTrackInfo closedTake(const std::string& name, int frames, int w, int h) {
  ImageRecordOps ops("raw");
  EXPECT_TRUE(ops.open(trackInfo(name), true));
  for (int i = 0; i < frames; ++i) ops.write(i * 1000 + 1, patternFrame(w, h, i * 1000 + 1, i));
  RecordTrackInfo info = ops.info();
  EXPECT_TRUE(tickUntil([&] { return ops.pendingWrites() == 0; }));
  return info;
}

// A take whose recorder was killed: no index, its log and shared memory
// beside it. Returns once at least `frames` frames are in.
void killedTake(const std::string& dir, int frames) {
  const pid_t child = startRecorderChild(RECORD_KILL_CHILD, dir, "Killed");
  ASSERT_GT(child, 0);
  tickUntil([&] {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".rec" && e.path().string().find("Killed") != std::string::npos &&
          std::stoll("0" + sqliteCli(e.path().string(), "select count(*) from data;")) >= frames)
        return true;
    return false;
  }, 30000, 20);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace

TEST(HostileFileSystems, TakesOnFullAndReadOnlyFileSystemsAreListedAndExported) {
  ScratchMount mount(std::uint64_t(256) << 20);
  SKIP_WITHOUT_SCRATCH_MOUNT(mount);
  const std::string dir = mount.path() + "/Recordings";
  setRecordingsDir(dir);
  closedTake("Closed", 4, 64, 16);
  tickUntil([] { return openTrackFileCount() == 0; });
  killedTake(dir, 3);
  ASSERT_TRUE(std::filesystem::exists(dir));

  for (const bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    if (readOnly) {
      mount.unfill();
      ASSERT_TRUE(mount.setReadOnly(true));
    } else {
      mount.fill();
      ASSERT_EQ(mount.freeBytes(), 0);
    }
    const auto before = snapshot(dir);
    // A catalogue of its own: the listing a freshly started program makes.
    FutureHandle catalogue = FutureHandle::adopt(new TrackListFutureImpl(dir));
    auto* impl = static_cast<TrackListFutureImpl*>(catalogue.get());
    ASSERT_TRUE(tickUntil([&] { return !impl->enumerating(); }));
    const TrackList tracks = impl->tracks();
    ASSERT_EQ(tracks.size(), 2u);
    std::int64_t frames = 0;
    for (const RecordTrackInfo& t : tracks) {
      const TrackCheck check = verifyTrack(t.fn);
      EXPECT_TRUE(check.ok()) << t.fn << (check.problems.empty() ? "" : ": " + check.problems[0]);
      frames += check.frames;
    }
    const ExportRun run = exportTracks(tracks, "PNG", testHome() + (readOnly ? "/out-ro" : "/out-full"));
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.missing, 0);
    EXPECT_EQ(run.filesWritten, frames);
    catalogue.clear();
    ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
    EXPECT_EQ(snapshot(dir), before) << "reading wrote to the recordings folder";
  }
  mount.setReadOnly(false);
  setRecordingsDir("");
}

TEST(HostileFileSystems, ExportToAFullDiskLeavesOnlyWholeFiles) {
  ScratchMount mount(std::uint64_t(16) << 20);
  SKIP_WITHOUT_SCRATCH_MOUNT(mount);
  const RecordTrackInfo take = closedTake("Big frames", 30, 512, 256);
  tickUntil([] { return openTrackFileCount() == 0; });
  // How much the whole export takes, on a disk with room.
  const ExportRun roomy = exportTracks({take}, "PNG", testHome() + "/measure");
  ASSERT_EQ(roomy.filesWritten, 30);
  std::uintmax_t total = 0;
  for (const auto& f : snapshot(testHome() + "/measure")) total += f.second;

  const std::string out = mount.path() + "/out";
  mount.fill();
  const ExportRun refused = exportTracks({take}, "PNG", out);
  EXPECT_NE(refused.error.find("No space left on device"), std::string::npos) << refused.error;
  EXPECT_EQ(refused.total, -1);  // not a frame read
  EXPECT_EQ(refused.filesWritten, 0);

  mount.unfill();
  mount.fill(total / 3);
  const ExportRun stopped = exportTracks({take}, "PNG", out);
  EXPECT_EQ(stopped.error.rfind("failed to write " + out + "/", 0), 0u) << stopped.error;
  EXPECT_NE(stopped.error.find(": No space left on device"), std::string::npos) << stopped.error;
  EXPECT_GT(stopped.filesWritten, 0);
  EXPECT_LT(stopped.filesWritten, 30);
  const std::vector<std::string> files = filesBelow(out);
  EXPECT_EQ(std::int64_t(files.size()), stopped.filesWritten);
  for (const std::string& f : files) {
    EXPECT_NE(std::filesystem::path(f).filename().string().front(), '.') << "a temporary file stayed: " << f;
    EXPECT_FALSE(cv::imread(out + "/" + f, cv::IMREAD_UNCHANGED).empty()) << f;
  }
}
