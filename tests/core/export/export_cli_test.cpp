// lumaro-cli export on a take that lumaro-cli record made from the simulated
// camera: one correctly named PNG per frame, progress up to the total, the
// default directory, and its errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <opencv2/imgcodecs.hpp>

#include "core/export/export_paths.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/export/export_test_support.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args); }

struct Recorded {
  std::string take;  // UID text
  long frames = 0;
};

Recorded record(const std::string& name) {
  Recorded r;
  CliResult rec = cli({"record", "vexa5u3mt9v022:SIM0001", "--seconds", "1", "--take", name});
  EXPECT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
  std::smatch m;
  EXPECT_TRUE(std::regex_search(rec.out, m, std::regex(R"(take=([0-9a-f]{32}) .*frames=(\d+))"))) << rec.out;
  if (m.size() == 3) {
    r.take = m[1];
    r.frames = std::stol(m[2]);
  }
  return r;
}

}  // namespace

TEST(ExportCommand, WritesOneNamedPngPerFrame) {
  const Recorded take = record("Lab run");
  ASSERT_GT(take.frames, 0);
  const std::string out = testHome() + "/out";
  CliResult r = cli({"export", "Lab run", "--format", "PNG", "--out", out});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string n = std::to_string(take.frames);
  EXPECT_EQ(r.out, "frames=" + n + " files=" + n + " missing=0 dir=" + out + "\n");
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar off a terminal";

  const std::vector<std::string> files = filesBelow(out);
  ASSERT_EQ(long(files.size()), take.frames);
  const std::regex name("Lab_run-" + take.take + R"(/images(-[A-Za-z0-9_]+)?/\d+\.png)");
  for (const std::string& f : files) EXPECT_TRUE(std::regex_match(f, name)) << f;
  EXPECT_EQ(identify(out + "/" + files.front()), "PNG 3360 460 Gray 8");

  // By UID, as JPEG, into the exports directory.
  CliResult byUid = cli({"export", take.take, "--format", "JPG"});
  ASSERT_EQ(byUid.status, 0) << byUid.err;
  const std::string exports = testHome() + "/Documents/Ardix/Exports";
  EXPECT_EQ(byUid.out, "frames=" + n + " files=" + n + " missing=0 dir=" + exports + "\n");
  EXPECT_EQ(long(filesBelow(exports).size()), take.frames);
}

TEST(ExportCommand, Errors) {
  const Recorded first = record("Only take");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"export", "Only take"}, 2, "expects --format PNG, JPG, MP4 or MKV"},
      {{"export", "Only take", "--format", "GIF"}, 2, "no export format \"GIF\""},
      {{"export", "--format", "PNG"}, 2, "expects a take UID or name"},
      {{"export", "Only take", "--format", "PNG", "--out"}, 2, "--out expects a value"},
      {{"export", "No such take", "--format", "PNG"}, 1, "no take \"No such take\""},
  };
  for (const Case& c : cases) {
    CliResult r = cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Two takes of one name: the name is not enough; both UIDs are offered,
  // and either one serves.
  const Recorded second = record("Only take");
  CliResult twice = cli({"export", "Only take", "--format", "PNG"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("several takes are named \"Only take\"; give one of their UIDs:"), std::string::npos)
      << twice.err;
  for (const Recorded& r : {first, second}) {
    ASSERT_EQ(r.take.size(), 32u);
    EXPECT_NE(twice.err.find("\n  " + r.take + "  created "), std::string::npos) << twice.err;
  }
  EXPECT_EQ(twice.out, "");
  EXPECT_EQ(cli({"export", second.take, "--format", "PNG", "--out", testHome() + "/by-uid"}).status, 0);
}

// A take whose pixel file lost its tail: the intact frames are exported, the
// others make no file and are named; the status says the export is not
// whole. An output directory that cannot be written is refused before any
// frame is read.
TEST(ExportCommand, MissingPixelsAndAnUnwritableDirectoryFail) {
  const Recorded take = record("Cut take");
  ASSERT_GE(take.frames, 3);
  std::string aux;
  for (const auto& e : std::filesystem::directory_iterator(testHome() + "/Documents/Ardix/Recordings"))
    if (e.path().extension() == ".aux0") aux = e.path().string();
  const long kept = 2;  // frames 0 and 1 of the file stay whole
  std::filesystem::resize_file(aux, 512 + kept * 1556480);  // 3360 x 460 rounded up to 16384
  const std::string out = testHome() + "/out";
  CliResult r = cli({"export", "Cut take", "--format", "PNG", "--out", out});
  EXPECT_EQ(r.status, 1);
  const std::string n = std::to_string(take.frames), missing = std::to_string(take.frames - kept);
  EXPECT_EQ(r.out, "frames=" + n + " files=" + std::to_string(kept) + " missing=" + missing + " dir=" + out + "\n");
  EXPECT_TRUE(std::regex_search(r.err, std::regex(R"(missing pixels: .+\.rec: frames \d+(-\d+)?(, \d+(-\d+)?)*\n)"))) << r.err;
  EXPECT_NE(r.err.find(missing + " frames have no pixels on disk"), std::string::npos) << r.err;
  EXPECT_EQ(long(filesBelow(out).size()), kept);

  std::ofstream(testHome() + "/a file") << "x";
  CliResult refused = cli({"export", "Cut take", "--format", "PNG", "--out", testHome() + "/a file"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("cannot write to " + testHome() + "/a file: "), std::string::npos) << refused.err;
}

// Without OpenCV's codecs (their module cannot be loaded) no picture can be
// encoded: the export fails and says why, it does not end as a success.
TEST(ExportCommand, PicturesThatCannotBeEncodedFailTheRun) {
  const Recorded take = record("No codecs");
  ASSERT_GT(take.frames, 0);
  // The codecs library alone, away from its module: loaded first through
  // LD_LIBRARY_PATH, it looks for the module beside itself.
  const std::filesystem::path built =
      std::filesystem::path(LUMARO_CLI).parent_path().parent_path() / "core/codecs/liblumaro_codecs.so";
  const std::string lonely = testHome() + "/lonely";
  std::filesystem::create_directories(lonely);
  std::filesystem::copy_file(built, lonely + "/liblumaro_codecs.so");
  ::setenv("LD_LIBRARY_PATH", lonely.c_str(), 1);
  const std::string out = testHome() + "/out";
  CliResult r = cli({"export", "No codecs", "--format", "PNG", "--out", out});
  ::unsetenv("LD_LIBRARY_PATH");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("image codecs: cannot load"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the PNG encoder refused the picture"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex(" files=0 "))) << r.out;
  EXPECT_EQ(filesBelow(out), std::vector<std::string>{});
}


// SIGINT or SIGTERM during a run stops it cleanly: the summary line, status
// 1, whole files only, and no temporary file left behind.
TEST(ExportCommand, ASignalStopsTheRunCleanly) {
  std::vector<ImageFrame> frames;
  constexpr int kFrames = 60;
  for (int i = 1; i <= kFrames; ++i) frames.push_back(patternFrame(2048, 1536, std::int64_t(i) * 16666667, i));
  writeTrack("Signalled", frames);
  frames.clear();
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string out = testHome() + "/out" + std::to_string(signal);
    CliProcess run(LUMARO_CLI, {"export", "Signalled", "--format", "PNG", "--out", out});
    // The take open for reading: the run is under way. (Waiting for its
    // first file instead races the end of the run where the encoders
    // outpace the writes, as in a sanitizer build.)
    ASSERT_TRUE(tickUntil([&] { return run.errSoFar().find("record open file ") != std::string::npos; }));
    ::kill(run.pid(), signal);
    const CliResult r = run.wait();
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(signal == SIGINT ? "stopped by SIGINT" : "stopped by SIGTERM"), std::string::npos) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex(R"(frames=(\d+) files=(\d+) missing=0 dir=.*\n)"))) << r.out;
    const std::vector<std::string> files = filesBelow(out);
    EXPECT_EQ(std::to_string(files.size()), m[2].str());
    EXPECT_LT(long(files.size()), kFrames) << "stopped before the end";
    for (const std::string& f : files) {
      EXPECT_NE(std::filesystem::path(f).filename().string()[0], '.') << "a temporary left: " << f;
      EXPECT_FALSE(cv::imread(out + "/" + f, cv::IMREAD_UNCHANGED).empty()) << f;
    }
  }
}
