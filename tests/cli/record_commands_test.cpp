// Recording from the simulated camera: lumaro-cli record, takes and verify
// on the files they share with the program; the take read back byte for
// byte and played at three speeds in process.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>

#include <sqlite3.h>

#include "cli/open_device.h"
#include "core/async/function_future.h"
#include "core/async/tick_loop.h"
#include "core/camera/image_stream_future.h"
#include "core/record/generic_record_ops.h"
#include "core/record/playback_impl.h"
#include "core/record/record_clock.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "core/usb/sim/sim_backend.h"
#include "core/usb/usb_access.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

CliResult cli(const std::vector<std::string>& args) { return runCli(LUMARO_CLI, args); }

const char kPath[] = "vexa5u3mt9v022:SIM0001";

// The take's track file (a fresh HOME holds one take).
std::string onlyTrackFile() {
  std::error_code ec;  // the recorder may not have made the directory yet
  for (const auto& e : std::filesystem::directory_iterator(recordingsDir(), ec))
    if (e.path().extension() == ".rec") return e.path().string();
  return std::string();
}

// Records `seconds` with lumaro-cli; returns the take's UID text. Every
// capture between the take's first and last frame is in it or counted as
// missing.
std::string recordWithCli(const std::string& name, const std::string& seconds, long* missingOut = nullptr) {
  CliResult r = cli({"record", kPath, "--seconds", seconds, "--take", name});
  EXPECT_EQ(r.status, recordStatusFor(r.out)) << r.err;
  std::smatch m;
  const std::regex summary("^take=([0-9a-f]{32}) name=" + name +
                           R"( frames=(\d+) dropped=0 missing=(\d+) bytes=(\d+)\n$)");
  EXPECT_TRUE(std::regex_match(r.out, m, summary)) << r.out;
  if (m.size() < 5) return std::string();
  const long frames = std::stol(m[2]), missing = std::stol(m[3]);
  if (missingOut) *missingOut = missing;
  EXPECT_GT(frames, 0);
  EXPECT_EQ(std::stol(m[4]), frames * 3360 * 460);  // stitched GRAY8 panoramas

  std::unique_ptr<ImageRecordOps> reader;
  std::string rec;
  for (const auto& e : std::filesystem::directory_iterator(recordingsDir())) {
    if (e.path().extension() != ".rec") continue;
    auto candidate = openTrackReader(e.path().string());
    if (candidate && candidate->info().take_uid.toString() == m[1].str()) {
      reader = std::move(candidate);
      rec = e.path().string();
    }
  }
  EXPECT_TRUE(reader) << "the take's track file";
  if (!reader) return m[1];
  const std::vector<std::int64_t> indices = trackIndices(rec);
  ImageFrame key, first, last;
  key.timestamp = indices.front();
  EXPECT_TRUE(reader->readAtOrEarlier(key, first));
  key.timestamp = indices.back();
  EXPECT_TRUE(reader->readAtOrEarlier(key, last));
  EXPECT_EQ(long(indices.size()), frames);
  EXPECT_EQ(frames + missing, long(last.index) - first.index + 1) << "every capture held or counted";
  // Capture times follow the camera's frame counter: a busy machine makes
  // the simulated camera deliver fewer captures per second, never more.
  const double span = double(last.timestamp - first.timestamp) / 1e9;
  EXPECT_GT(span, 0);
  EXPECT_LE(span, std::stod(seconds) + 0.5);
  return m[1];
}

}  // namespace

TEST(RecordCommands, RecordListVerify) {
  long missing = -1;
  const std::string take = recordWithCli("Cli take", "2", &missing);
  CliResult takes = cli({"takes"});
  ASSERT_EQ(takes.status, 0) << takes.err;
  EXPECT_TRUE(std::regex_match(takes.out, std::regex(take + R"(\tCli take\t\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\t1\ntakes=1\n)")))
      << takes.out;
  CliResult byName = cli({"verify", "Cli take"});
  EXPECT_EQ(byName.status, 0) << byName.err;
  // The captures the recorder counted missing are the take's gaps.
  EXPECT_TRUE(std::regex_match(byName.out, std::regex("frames=\\d+ missing=0 gaps=" + std::to_string(missing) +
                                                         " ok=yes\n")))
      << byName.out;
  EXPECT_EQ(cli({"verify", take}).out, byName.out);

  // The schema, as the sqlite3 client reads it.
  std::string rec;
  for (const auto& e : std::filesystem::directory_iterator(testHome() + "/Documents/Ardix/Recordings"))
    if (e.path().extension() == ".rec") rec = e.path().string();
  const std::string schemaFile = testHome() + "/schema.out";
  ASSERT_EQ(std::system(("sqlite3 " + shellQuoted(rec) + " .schema >" + shellQuoted(schemaFile)).c_str()), 0);
  const std::string schema = readText(schemaFile);
  EXPECT_NE(schema.find("CREATE TABLE track_info (track_uid text,format text,take_uid text,take_name text,"
                            "data_type text,track_type text,track_name text);\n"
                            "CREATE TABLE data (track_uid blob, frame_index int8, data blob, aux_index int, "
                            "aux_offset int8);\n"),
            std::string::npos)
      << schema;

  // A take whose pixels were cut short fails verification.
  for (const auto& e : std::filesystem::directory_iterator(testHome() + "/Documents/Ardix/Recordings"))
    if (e.path().extension() == ".aux0") std::filesystem::resize_file(e.path(), 100000);
  CliResult cut = cli({"verify", take});
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(std::regex_match(cut.out, std::regex(R"(frames=\d+ missing=[1-9]\d* gaps=\d+ ok=no\n)"))) << cut.out;
}

TEST(RecordCommands, BadInput) {
  expectRefused(LUMARO_CLI, {{{"record"}, 2},
                             {{"record", kPath, "--seconds", "-1"}, 2},
                             {{"record", kPath, "--take"}, 2},
                             {{"record", "vexa5u3mt9v022:ABSENT", "--seconds", "1"}, 1},
                             {{"takes", "x"}, 2},
                             {{"verify"}, 2},
                             {{"verify", "nothing"}, 1}});
  EXPECT_EQ(cli({"takes"}).out, "takes=0\n");
}

// A take of the camera's stitched stream reads back byte for byte.
TEST(RecordCommands, CameraTakeReadsBackByteForByte) {
  ASSERT_TRUE(UsbAccess::instance().simulated().plug("SIMREC1"));
  DeviceRef device = openDeviceWithin("vexa5u3mt9v022:SIMREC1");
  ASSERT_TRUE(device);
  Future_<ImageFrame> stream = makeImageStreamFuture(makeValueFuture(device));
  std::map<std::int64_t, Image> seen;
  FutureImpl* frames = stream.get();
  Future_<void> capture = functionFuture({stream}, [&] {
    if (!frames->isReady()) return;
    const ImageFrame& f = *static_cast<ImageFrame*>(frames->value());
    seen[f.timestamp] = Image(f.image).clone();
  }, false);
  RecordImpl recorder;
  RecordTrackImpl* track = recorder.addTrack("imagef", kImagesTrackType, makeValueFuture<std::string>());
  track->setSource(stream);
  track->setOwner(&recorder);
  recorder.start("Byte for byte");
  const std::string fn = track->ops()->info().fn;
  runTicksUntil([&] { return seen.size() >= 30; }, kPatienceMs);
  recorder.stop();
  capture.clear();
  stream.clear();
  ASSERT_TRUE(runTicksUntil([] { return openTrackFileCount() == 0; }, kPatienceMs));
  UsbAccess::instance().simulated().unplug("SIMREC1");

  auto reader = openTrackReader(fn);
  ASSERT_TRUE(reader);
  const std::vector<std::int64_t> indices = trackIndices(fn);
  ASSERT_GE(indices.size(), 30u);
  for (std::int64_t index : indices) {
    Future_<ImageFrame> f = Future_<ImageFrame>::cast(reader->readAsync(index));
    ASSERT_TRUE(runTicksUntil([&] { return f.isReady(); }, kPatienceMs));
    ASSERT_EQ(seen.count(index), 1u) << index;
    Image want = seen[index];
    Image got = f.value().image;
    ASSERT_EQ(got.width(), want.width());
    ASSERT_EQ(got.height(), want.height());
    for (int y = 0; y < got.height(); ++y)
      ASSERT_EQ(std::memcmp(got.plane(0) + std::size_t(y) * std::size_t(got.stride(0)),
                            want.plane(0) + std::size_t(y) * std::size_t(want.stride(0)), std::size_t(got.width())),
                0)
          << "frame " << index << " row " << y;
  }
}

// The take recorded by lumaro-cli plays at 1x, 2x and 0.5x: at every tick
// each track shows the last frame at or before the play position, and the
// frames come in order.
TEST(RecordCommands, CliTakePlaysAtThreeSpeeds) {
  const std::string take = recordWithCli("Played", "2");
  std::uint64_t now = 1700000000000000;
  setRecordClock([&] { return now; });
  PlaybackImpl playback(makeValueFuture<UID>(UID::parse(take)));
  auto map = std::make_shared<PlaybackTrackMapImpl>("imagef", "images");
  playback.addMap(map);
  ASSERT_TRUE(runTicksUntil([&] { return map->size() == 1 && !trackCatalogueImpl()->enumerating(); }, kPatienceMs));
  const std::vector<std::int64_t> indices = trackIndices(trackCatalogueImpl()->tracks()[0].fn);
  Future_<ImageFrame> shown = Future_<ImageFrame>::cast(map->frames().value()[0].second);
  ASSERT_GE(indices.size(), 2u);
  // Eight steps of wall clock fit in the take even at 2x: the simulated
  // camera's frames are 1/60 s apart in the take, but a busy machine renders
  // fewer of them in the two seconds, so the take can be much shorter.
  const std::uint64_t duration = playback.duration().value();
  const std::uint64_t wallStep = std::min<std::uint64_t>(100000, duration / (8 * 2000));
  ASSERT_GT(wallStep, 0u);

  for (int speed : {1000, 2000, 500}) {
    SCOPED_TRACE(speed);
    playback.stop();
    playback.setSpeed(speed);
    playback.play();
    std::int64_t last = 0;
    for (int step = 1; step <= 8 && std::uint64_t(step) * wallStep * std::uint64_t(speed) <= duration; ++step) {
      now += wallStep;
      const std::uint64_t position = std::uint64_t(step) * wallStep * std::uint64_t(speed);
      ASSERT_TRUE(runTicksUntil([&] { return playback.position().value() == position; }, kPatienceMs));
      const std::int64_t at = std::int64_t(playback.base() + position);
      const std::int64_t expected = *(std::upper_bound(indices.begin(), indices.end(), at) - 1);
      ASSERT_TRUE(runTicksUntil([&] { return shown.value().timestamp == expected; }, kPatienceMs)) << step;
      EXPECT_GE(shown.value().timestamp, last);
      last = shown.value().timestamp;
    }
  }
  setRecordClock(nullptr);
}

// SIGTERM (what `timeout` sends) or Ctrl-C ends the take the clean way:
// pending pixel writes finish, the usual summary follows, and the take
// verifies. A second signal ends the process at once.
TEST(RecordCommands, TheFirstSignalStopsTheTakeCleanlyTheSecondAborts) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    CliProcess rec(LUMARO_CLI, {"record", kPath, "--seconds", "60", "--take", "Signalled"});
    ASSERT_TRUE(runTicksUntil([&] { return rec.errSoFar().find("started record: ") != std::string::npos; }, 30000));
    runTicksFor(1500);
    ::kill(rec.pid(), signal);
    const CliResult r = rec.wait();
    EXPECT_EQ(r.status, recordStatusFor(r.out)) << r.err;
    EXPECT_NE(r.err.find(signal == SIGTERM ? "stopped by SIGTERM" : "stopped by SIGINT"), std::string::npos) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m, std::regex(R"(take=([0-9a-f]{32}) name=Signalled frames=(\d+) dropped=0 .*\n)")))
        << r.out;
    EXPECT_GT(std::stol(m[2]), 0);
    const CliResult verify = cli({"verify", m[1]});
    EXPECT_EQ(verify.status, 0) << verify.err;
    EXPECT_TRUE(std::regex_match(verify.out, std::regex("frames=" + std::string(m[2]) + " missing=0 gaps=\\d+ ok=yes\n")))
        << verify.out;
  }

  CliProcess rec(LUMARO_CLI, {"record", kPath, "--seconds", "60", "--take", "Aborted"});
  ASSERT_TRUE(runTicksUntil([&] { return rec.errSoFar().find("started record: ") != std::string::npos; }, 30000));
  // Two different signals, so that the second is not merged into the first
  // while both are pending; whichever comes second ends the process.
  ::kill(rec.pid(), SIGINT);
  ::kill(rec.pid(), SIGTERM);
  int signal = 0;
  rec.wait(&signal);
  EXPECT_TRUE(signal == SIGINT || signal == SIGTERM) << signal;
}

// Names beyond what a file name holds, in bytes: a long ASCII name and one
// of multi-byte characters record, list and export; the take keeps its
// whole name.
TEST(RecordCommands, LongTakeNamesRecordAndExport) {
  std::string japanese;
  for (int i = 0; i < 96; ++i) japanese += "\xe6\x97\xa5";  // 96 x U+65E5, 288 bytes
  for (const std::string& name : {std::string(300, 'n'), japanese}) {
    SCOPED_TRACE(name.size());
    const CliResult rec = cli({"record", kPath, "--seconds", "1", "--take", name});
    ASSERT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(rec.out, m, std::regex("take=([0-9a-f]{32}) ")));
    const std::string take = m[1];
    const CliResult takes = cli({"takes"});
    EXPECT_NE(takes.out.find(take + "\t" + name + "\t"), std::string::npos);
    const CliResult exported = cli({"export", take, "--format", "JPG", "--out", testHome() + "/out"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(std::regex_search(exported.out, std::regex(R"(files=[1-9]\d* missing=0 )"))) << exported.out;
  }
  for (const auto& e : std::filesystem::recursive_directory_iterator(testHome()))
    EXPECT_LE(e.path().filename().string().size(), 255u) << e.path();
}

// The blending setting the program stores holds for the tool too: off, the
// five pictures stand edge to edge, uncropped.
TEST(RecordCommands, TheStoredBlendingSettingHolds) {
  const std::string dir = testHome() + "/.config/Ardix Robotics Inc";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Ardix Host Tools.conf") << "[General]\npano_blending_enabled=false\n";
  const CliResult r = cli({"stream", kPath, "--seconds", "1", "--stitched"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" width=3760 height=480 "), std::string::npos) << r.out;
}

// Another program holding the take's database locked for a while during the
// recording: the frames wait for it, none is dropped, and the take verifies.
TEST(RecordCommands, ALockHeldByAnotherProgramLosesNoFrame) {
  CliProcess rec(LUMARO_CLI, {"record", kPath, "--seconds", "4", "--take", "Locked"});
  std::string rec_file;
  // Frames are being written: the pixel file has grown past its header.
  ASSERT_TRUE(runTicksUntil(
      [&] {
        rec_file = onlyTrackFile();
        std::error_code ec;
        return !rec_file.empty() && std::filesystem::file_size(auxPath(rec_file, 0), ec) > 512 && !ec;
      },
      60000));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(rec_file.c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 10000);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  runTicksFor(1500);
  EXPECT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  const CliResult r = rec.wait();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(r.out, m, std::regex(R"(take=([0-9a-f]{32}) name=Locked frames=(\d+) dropped=0 .*\n)")))
      << r.out << r.err;
  EXPECT_EQ(r.status, recordStatusFor(r.out)) << r.err;
  EXPECT_NE(r.err.find("frames wait for the lock another program holds on "), std::string::npos) << r.err;
  const CliResult verify = cli({"verify", m[1]});
  EXPECT_EQ(verify.status, 0) << verify.err;
  EXPECT_TRUE(std::regex_match(verify.out, std::regex("frames=" + std::string(m[2]) + R"( missing=0 gaps=\d+ ok=yes\n)")))
      << verify.out;
}

// A name with a tab, a newline and a leading "-": the summary and the
// listing stay one line each (escaped), and no file name starts with "-".
TEST(RecordCommands, ControlCharactersInNamesStayOnOneLine) {
  const std::string name = "-rf\tx\ny\\";
  const CliResult rec = cli({"record", kPath, "--seconds", "1", "--take", name});
  EXPECT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(rec.out, m, std::regex(R"(take=([0-9a-f]{32}) name=-rf\\tx\\ny\\\\ frames=\d+ .*\n)")))
      << rec.out;
  const CliResult takes = cli({"takes"});
  EXPECT_EQ(takes.status, 0);
  EXPECT_TRUE(std::regex_match(takes.out, std::regex(m[1].str() + R"(\t-rf\\tx\\ny\\\\\t\S+\t1\ntakes=1\n)")))
      << takes.out;
  EXPECT_EQ(cli({"verify", name}).status, 0);
  for (const auto& e : std::filesystem::directory_iterator(recordingsDir()))
    EXPECT_NE(e.path().filename().string().front(), '-') << e.path();
}

// The error stream of record and export holds the tool's own lines, the
// engine's information lines and its warnings; debug lines come only when
// QT_LOGGING_RULES asks for them, as the bare text the program writes.
TEST(RecordCommands, DebugLinesOnlyWhenTheLoggingRulesAskForThem) {
  ::setenv("QT_LOGGING_RULES", "lumaro.*.debug=true", 1);
  const CliResult rec = cli({"record", kPath, "--seconds", "1", "--take", "Logged"});
  ::unsetenv("QT_LOGGING_RULES");
  ASSERT_EQ(rec.status, recordStatusFor(rec.out)) << rec.err;
  // Lines as written: each starts its own line, with no prefix.
  const std::string recLines = "\n" + rec.err;
  EXPECT_NE(recLines.find("\ntrack file opened for writing: [track_uid = "), std::string::npos) << rec.err;
  EXPECT_NE(recLines.find("\nrecord open file "), std::string::npos) << rec.err;

  const std::string out = testHome() + "/out";
  const CliResult quiet = cli({"export", "Logged", "--format", "JPG", "--out", out + "/quiet"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("track file opened for "), std::string::npos) << quiet.err;
  EXPECT_EQ(quiet.err.find("export: wrote "), std::string::npos) << quiet.err;

  ::setenv("QT_LOGGING_RULES", "lumaro.*.debug=true", 1);
  const CliResult verbose = cli({"export", "Logged", "--format", "JPG", "--out", out + "/verbose"});
  ::unsetenv("QT_LOGGING_RULES");
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  const std::string exportLines = "\n" + verbose.err;
  EXPECT_NE(exportLines.find("\ntrack file opened for reading: [track_uid = "), std::string::npos) << verbose.err;
  EXPECT_NE(exportLines.find("\nexport: wrote " + out + "/verbose/"), std::string::npos) << verbose.err;
}
