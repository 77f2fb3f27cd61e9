// The reading subcommands (takes, verify, export) on takes they cannot read
// whole or must not touch: named pipes where files belong, tracks no reader
// reads whole, a take linked in from elsewhere. None blocks, none reports
// success for what it did not read, none writes outside the recordings
// folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_paths.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

// Every call is bounded: a reader that blocks fails the test (status 124)
// instead of hanging it.
CliResult cli(const std::vector<std::string>& args) {
  std::vector<std::string> bounded = {"20", LUMARO_CLI};
  bounded.insert(bounded.end(), args.begin(), args.end());
  return runCli("/usr/bin/timeout", bounded);
}

// A closed take of three small frames in the recordings folder; its track file.
std::string recordTake(const std::string& name) {
  auto ops = std::make_unique<ImageRecordOps>(kRawFormat);
  EXPECT_TRUE(ops->open(trackInfo(name), true));
  for (int i = 1; i <= 3; ++i) ops->write(1000 * i, patternFrame(64, 8, 1000 * i, i));
  const std::string path = ops->info().fn;
  EXPECT_TRUE(tickUntil([&] { return ops->pendingWrites() == 0; }));
  ops.reset();
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  return path;
}

void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path; }

// Every file of `dir` with its bytes.
std::map<std::string, std::vector<std::uint8_t>> snapshot(const std::string& dir) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = readFileBytes(e.path().string());
  return files;
}

}  // namespace

TEST(TakeReading, NamedPipesNeverBlockAndAreNamed) {
  const std::string rec = recordTake("Piped");
  const std::string dir = recordingsDir();
  makeFifo(dir + "/fifo.rec");
  makeFifo(dir + "/pipe");
  // A named pipe in place of the take's pixel file.
  const std::string aux = auxPath(rec, 0);
  ASSERT_TRUE(removeFile(aux));
  makeFifo(aux);

  const CliResult takes = cli({"takes"});
  EXPECT_EQ(takes.status, 0) << takes.err;
  EXPECT_TRUE(std::regex_search(takes.out, std::regex("\tPiped\t.*\ntakes=1\n$"))) << takes.out;
  EXPECT_NE(takes.err.find("skipped " + dir + "/fifo.rec: not a regular file (a named pipe)"), std::string::npos)
      << takes.err;
  EXPECT_NE(takes.err.find("skipped " + dir + "/pipe: not a regular file (a named pipe)"), std::string::npos)
      << takes.err;

  const CliResult verify = cli({"verify", "Piped"});
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.out, "frames=3 missing=3 gaps=0 ok=no\n");
  EXPECT_NE(verify.err.find(aux + ": a named pipe"), std::string::npos) << verify.err;

  const std::string out = testHome() + "/out";
  const CliResult exported = cli({"export", "Piped", "--format", "PNG", "--out", out});
  EXPECT_EQ(exported.status, 1) << exported.err;
  EXPECT_EQ(exported.out, "frames=3 files=0 missing=3 dir=" + out + "\n");
  EXPECT_NE(exported.err.find(aux + ": a named pipe"), std::string::npos) << exported.err;
}

// A track no reader reads whole: verify says ok=no, export fails, each with
// the reason.
TEST(TakeReading, TracksNotReadableWholeFailVerifyAndExport) {
  struct Case {
    std::string take, damage, reason;
  } cases[] = {
      {"Unknown type", "update track_info set data_type = 'videof';", "unknown data type \"videof\""},
      {"Foreign rows", "update data set track_uid = zeroblob(16) where frame_index = 2000;",
       "1 frame rows carry another track's UID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take);
    const std::string rec = recordTake(c.take);
    ASSERT_EQ(sqliteCli(rec, c.damage), "");
    const CliResult verify = cli({"verify", c.take});
    EXPECT_EQ(verify.status, 1);
    EXPECT_TRUE(std::regex_match(verify.out, std::regex(R"(frames=\d missing=0 gaps=\d ok=no\n)"))) << verify.out;
    EXPECT_NE(verify.err.find(c.reason), std::string::npos) << verify.err;
    const CliResult exported = cli({"export", c.take, "--format", "PNG", "--out", testHome() + "/out"});
    EXPECT_EQ(exported.status, 1) << exported.out;
    EXPECT_NE(exported.err.find("track not exported: " + rec + ": " + c.reason), std::string::npos) << exported.err;
    EXPECT_NE(exported.err.find("1 tracks could not be read whole"), std::string::npos) << exported.err;
  }
}

// Two frames stored under one index: verify names them; export writes both.
TEST(TakeReading, FramesUnderOneIndexAreAllExported) {
  const std::string rec = recordTake("Doubled");
  // A second frame of capture 7 at the index of the frame of capture 2.
  ASSERT_EQ(sqliteCli(rec, "insert into data select * from data where frame_index = 2000;"), "");
  const CliResult verify = cli({"verify", "Doubled"});
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(verify.out, "frames=4 missing=0 gaps=0 ok=no\n");
  EXPECT_NE(verify.err.find("1 frames stored under the frame index of another (frame indices 2000)"),
            std::string::npos)
      << verify.err;
  const std::string out = testHome() + "/out";
  const CliResult exported = cli({"export", "Doubled", "--format", "PNG", "--out", out});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "frames=4 files=4 missing=0 dir=" + out + "\n");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(out))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.png", "2-2.png", "2.png", "3.png"}));
}

// A track file linked into the recordings folder from a take killed
// elsewhere is read as it is: never repaired, folded or deleted through the
// link, its shared index not rewritten.
TEST(TakeReading, ALinkedKilledTakeIsReadAsItIs) {
  const std::string elsewhere = testHome() + "/elsewhere";
  std::filesystem::create_directories(elsewhere);
  const pid_t child = startRecorderChild(RECORD_KILL_CHILD, elsewhere, "Killed elsewhere");
  ASSERT_GT(child, 0);
  std::string aux;
  const bool enough = tickUntil([&] {
    for (const auto& e : std::filesystem::directory_iterator(elsewhere))
      if (e.path().extension() == ".aux0") aux = e.path().string();
    return !aux.empty() && fileSize(aux) >= 512 + 5 * 376832;  // five frames of 752 x 480
  }, kPatienceMs, 20);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_TRUE(enough);
  const std::string rec = aux.substr(0, aux.size() - 5) + ".rec";
  // Left as a killer leaves it: the log and its index beside the file.
  const auto before = snapshot(elsewhere);
  for (const char* beside : {"-wal", "-shm"})
    ASSERT_TRUE(before.count(std::filesystem::path(rec).filename().string() + beside)) << beside;

  const std::string linked = recordingsDir() + "/" + std::filesystem::path(rec).filename().string();
  std::filesystem::create_directories(recordingsDir());
  std::filesystem::create_symlink(rec, linked);
  std::filesystem::create_symlink(aux, auxPath(linked, 0));
  const CliResult takes = cli({"takes"});
  EXPECT_EQ(takes.status, 0) << takes.err;
  EXPECT_TRUE(std::regex_search(takes.out, std::regex("\tKilled elsewhere\t.*\ntakes=1\n$"))) << takes.out;
  const CliResult verify = cli({"verify", "Killed elsewhere"});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(std::regex_match(verify.out, std::regex(R"(frames=\d+ missing=0 gaps=0 ok=yes\n)"))) << verify.out;
  EXPECT_TRUE(snapshot(elsewhere) == before) << "the killed take is left byte for byte";
}
