// Track files: names, schema, aux files, unusable files, the index, rename
// and delete.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/record/aux_file.h"
#include "core/record/file_system.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"
#include "tests/support/temp_home.h"

namespace {

// An open image track with `frames` small pattern frames.
std::unique_ptr<ImageRecordOps> recordedTrack(const RecordTrackInfo& info, int frames) {
  auto ops = std::make_unique<ImageRecordOps>("raw");
  EXPECT_TRUE(ops->open(info, true));
  for (int i = 0; i < frames; ++i) ops->write(1000 * (i + 1), patternFrame(64, 8, 1000 * (i + 1), i));
  return ops;
}

// Records `frames` frames and closes the track; returns its path.
std::string recordAndClose(const RecordTrackInfo& info, int frames) {
  auto ops = recordedTrack(info, frames);
  const std::string path = ops->info().fn;
  EXPECT_TRUE(tickUntil([&] { return ops->pendingWrites() == 0; }));
  ops.reset();
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  return path;
}

std::string upperHex(const UID& u) {
  static const char digits[] = "0123456789ABCDEF";
  std::string h;
  for (std::uint8_t b : u.bytes()) h += std::string{digits[b >> 4], digits[b & 15]};
  return h;
}

}  // namespace

TEST(TrackPaths, BaseNamesAreSanitised) {
  struct Case {
    std::string take, track, expected;
  };
  const UID uid = UID::fromText("x");
  const std::string t = uid.toString();
  const Case cases[] = {
      {"Lab run (2)  ", "pano", "Lab run-pano-" + t},
      {"a/b:c", "", "abc-" + t},
      {"two   words", "", "two words-" + t},
      {"\ttabbed\t", "", " tabbed-" + t},      // blanks before "(" only are trimmed
      {"../../etc/passwd", "", "etcpasswd-" + t},
      {"Caf\xc3\xa9 take", "x y", "Caf take-x y-" + t},
      {"", "", t},  // never a leading "-": the name must not read as an option
      {"-rf", "", "rf-" + t},
      {"--", "-x", "x-" + t},
      {"(a)", "pano", "pano-" + t},
      {"only (comment", "trk", "only-trk-" + t},
      // Shortened at the end of the take name's part to fit a file name
      // (".rec-journal" included) in 255 bytes; the track name next.
      {std::string(300, 'a'), "pano", std::string(239 - 38, 'a') + "-pano-" + t},
      {std::string(200, 'a') + "  b", "", std::string(200, 'a') + " b-" + t},
      {std::string(250, 'a') + " b", "", std::string(206, 'a') + "-" + t},
      {"take", std::string(300, 't'), std::string(205, 't') + "-" + t},
  };
  for (const Case& c : cases) {
    RecordTrackInfo info;
    info.take_name = c.take;
    info.track_name = c.track;
    info.track_uid = uid;
    EXPECT_EQ(trackBaseName(info), c.expected) << c.take;
    EXPECT_LE(trackBaseName(info).size(), kMaxTrackBaseNameBytes);
  }
  EXPECT_EQ(auxPath("/d/x.y/name.rec", 0), "/d/x.y/name.aux0");
  EXPECT_EQ(auxPath("/d/name.rec", 12), "/d/name.aux12");
  EXPECT_EQ(auxPath("/d.x/name", 1), "/d.x/name.aux1");
}

// The schema and the description, read by the sqlite3 client as an
// independent reader; the take file opens in any SQLite reader.
TEST(TrackFile, SchemaAsSeenBySqliteClient) {
  const RecordTrackInfo info = trackInfo("Schema take");
  const std::string path = recordAndClose(info, 3);
  EXPECT_EQ(path, recordingsPath() + "/Schema take-pano-" + info.track_uid.toString() + ".rec");
  const std::string schema = sqliteCli(path, ".schema");
  EXPECT_NE(schema.find("CREATE TABLE track_info (track_uid text,format text,take_uid text,take_name text,"
                        "data_type text,track_type text,track_name text);"),
            std::string::npos)
      << schema;
  EXPECT_NE(schema.find("CREATE TABLE data (track_uid blob, frame_index int8, data blob, aux_index int, "
                        "aux_offset int8);"),
            std::string::npos);
  // Built when the recorder closed the track.
  EXPECT_NE(schema.find("data_track_uid_frame_index"), std::string::npos);
  EXPECT_EQ(sqliteCli(path, "select * from track_info;"),
            info.track_uid.toString() + "|raw|" + info.take_uid.toString() + "|Schema take|imagef|images|pano\n");
  EXPECT_EQ(sqliteCli(path, "select frame_index, length(data), aux_index, aux_offset, hex(track_uid) from data "
                            "order by frame_index;"),
            "1000|64|0|512|" + upperHex(info.track_uid) + "\n2000|64|0|16896|" + upperHex(info.track_uid) +
                "\n3000|64|0|33280|" + upperHex(info.track_uid) + "\n");
}

// A new aux file is its 512-byte header; one frame moves the end offset by
// its pixels rounded up to 16384.
TEST(TrackFile, AuxFileHeaderAndEndOffset) {
  const RecordTrackInfo info = trackInfo("Aux");
  auto ops = std::make_unique<ImageRecordOps>("raw");
  ASSERT_TRUE(ops->open(info, true));
  TrackFileRef f = openForRead(ops->info().fn);
  AuxFileRecord& aux = f->auxFile(0, true);
  EXPECT_EQ(aux.end, 512u);
  const std::string aux0 = auxPath(ops->info().fn, 0);
  const auto header = readFileBytes(aux0);
  ASSERT_EQ(header.size(), 512u);
  EXPECT_EQ(std::memcmp(header.data(), kAuxMagic, 16), 0);
  EXPECT_EQ(std::memcmp(header.data() + 16, info.track_uid.bytes().data(), 16), 0);
  EXPECT_EQ(std::count(header.begin() + 32, header.end(), 0), 480);

  ops->write(1, patternFrame(752, 2400, 1, 1));  // 1804800 bytes
  EXPECT_EQ(aux.end, 512u + 1818624u);
  ASSERT_TRUE(tickUntil([&] { return ops->pendingWrites() == 0; }));
  EXPECT_EQ(fileSize(aux0), std::int64_t(512 + 1818624));
}

// Files that are not track files are unusable and say why; nothing is
// written into them.
TEST(TrackFile, UnusableFilesAreRefused) {
  makeDirectories(recordingsPath());
  const std::string dir = recordingsPath();
  writeFileBytes(dir + "/text.rec", "this is not a database, just some text that is long enough");
  sqliteCli(dir + "/other.rec", "create table people (name text);");
  sqliteCli(dir + "/empty.rec", "create table track_info (track_uid text,format text,take_uid text,take_name "
                                "text,data_type text,track_type text,track_name text);"
                                "create table data (track_uid blob, frame_index int8, data blob, aux_index int, "
                                "aux_offset int8);");
  sqliteCli(dir + "/unset.rec", "create table track_info (track_uid text,format text,take_uid text,take_name "
                                "text,data_type text,track_type text,track_name text);"
                                "create table data (x);"
                                "insert into track_info values ('ffffffffffffffffffffffffffffffff','raw','00',"
                                "'t','imagef','images','');");
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {{"text.rec", "file is not a database"},
                        {"other.rec", "missing tables"},
                        {"empty.rec", "no track description"},
                        {"unset.rec", "without identifiers"},
                        {"absent.rec", "unable to open"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    const auto before = readFileBytes(path);
    LogCapture log;
    EXPECT_FALSE(openForRead(path)->connected());
    EXPECT_NE(log.text().find("Failed opening " + path + ": "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(c.why), std::string::npos) << log.text();
    EXPECT_EQ(readFileBytes(path), before);
    EXPECT_FALSE(openTrackReader(path));
  }
  EXPECT_FALSE(isNonDirectory(dir + "/absent.rec"));

  // What is no regular file is never handed to SQLite: a named pipe would
  // hold the open for good.
  ASSERT_EQ(::mkfifo((dir + "/fifo.rec").c_str(), 0644), 0);
  ASSERT_TRUE(makeDirectories(dir + "/folder.rec"));
  const std::string pipedLog = recordAndClose(trackInfo("Piped log"), 1);
  ASSERT_EQ(::mkfifo((pipedLog + "-wal").c_str(), 0644), 0);
  const std::pair<std::string, std::string> special[] = {
      {dir + "/fifo.rec", "not a regular file (a named pipe)"},
      {dir + "/folder.rec", "not a regular file (a directory)"},
      {pipedLog, "its -wal is not a regular file (a named pipe)"}};
  for (const auto& c : special) {
    SCOPED_TRACE(c.first);
    LogCapture log;
    EXPECT_FALSE(openForRead(c.first)->connected());
    EXPECT_NE(log.text().find("Failed opening " + c.first + ": " + c.second), std::string::npos) << log.text();
  }
}

// A track file linked into the recordings folder from elsewhere is read as
// it is: never repaired, renamed or deleted through the link.
TEST(TrackFile, ALinkedTrackFileIsNeverWrittenThroughTheLink) {
  const std::string elsewhere = testHome() + "/elsewhere";
  setRecordingsDir(elsewhere);
  const std::string target = recordAndClose(trackInfo("Outside"), 2);
  setRecordingsDir("");
  // Unfinished, as a killed recorder leaves it: a reader of its own folder
  // would repair it.
  ASSERT_EQ(sqliteCli(target, "drop index data_track_uid_frame_index; pragma journal_mode=wal;"), "wal\n");
  const std::vector<std::uint8_t> before = readFileBytes(target);
  ASSERT_TRUE(makeDirectories(recordingsPath()));
  const std::string link = recordingsPath() + "/linked.rec";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  {
    TrackFileRef f = openForRead(link);
    ASSERT_TRUE(f->connected());
    EXPECT_EQ(f->info().take_name, "Outside");
    EXPECT_EQ(trackIndices(link).size(), 2u);
    LogCapture log;
    EXPECT_FALSE(renameTrackFile(*f, "Renamed"));
    EXPECT_NE(log.text().find("not renamed: " + link + " leads outside the recordings folder"), std::string::npos);
  }
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  EXPECT_EQ(readFileBytes(target), before);
  EXPECT_EQ(sqliteCli(target, ".indexes"), "");
  {
    TrackFileRef f = openForRead(link);
    EXPECT_TRUE(deleteTrackFiles(*f));
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  EXPECT_EQ(readFileBytes(target), before);
  EXPECT_TRUE(isNonDirectory(auxPath(target, 0)));
}

// A take that was never closed (a killed recorder: no index, still in
// write-ahead mode) is repaired when first read, but only when that needs no
// waiting: not while another connection holds the file, and not when the
// file cannot be written. Reading works either way and never writes.
TEST(TrackFile, UnfinishedTakeRepairedOnFirstReadWhenItCanBe) {
  const RecordTrackInfo info = trackInfo("Unclosed");
  const std::string path = recordAndClose(info, 2);
  ASSERT_EQ(sqliteCli(path, "drop index data_track_uid_frame_index; pragma journal_mode=wal;"), "wal\n");
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_exec(other, "select count(*) from data;", nullptr, nullptr, nullptr);
    {
      TrackFileRef f = openForRead(path);
      ASSERT_TRUE(f->connected());
      EXPECT_TRUE(f->connection()->readOnly());
      EXPECT_EQ(trackIndices(path).size(), 2u);
    }
    EXPECT_EQ(sqliteCli(path, ".indexes"), "");
    sqlite3_close_v2(other);
  }
  // Permissions do not bind root; the read-only half runs for other users
  // (and on a read-only mount in the export tests).
  if (::geteuid() != 0) {
    ::chmod(path.c_str(), 0444);
    {
      TrackFileRef f = openForRead(path);
      ASSERT_TRUE(f->connected());
    }
    EXPECT_EQ(sqliteCli(path, ".indexes"), "");
    ::chmod(path.c_str(), 0644);
  }
  {
    TrackFileRef f = openForRead(path);
    ASSERT_TRUE(f->connected());
  }
  EXPECT_EQ(sqliteCli(path, ".indexes"), "data_track_uid_frame_index\n");
  EXPECT_EQ(sqliteCli(path, "pragma journal_mode;"), "delete\n");
}

// Renaming moves the database and every aux file up to the first missing
// number; the description follows.
TEST(TrackFile, RenameMovesAllAuxFilesAndDeleteRemovesThem) {
  const RecordTrackInfo info = trackInfo("Before (1)");
  const std::string oldPath = recordAndClose(info, 1);
  writeFileBytes(auxPath(oldPath, 1), "second aux file");
  writeFileBytes(auxPath(oldPath, 3), "beyond the first gap");
  TrackFileRef f = openForRead(oldPath);
  ASSERT_TRUE(f->connected());
  ASSERT_TRUE(renameTrackFile(*f, "After/Renamed"));
  const std::string newPath = recordingsPath() + "/AfterRenamed-pano-" + info.track_uid.toString() + ".rec";
  EXPECT_EQ(f->info().fn, newPath);
  EXPECT_EQ(f->info().take_name, "After/Renamed");
  for (const std::string& p : {oldPath, auxPath(oldPath, 0), auxPath(oldPath, 1)}) EXPECT_FALSE(isNonDirectory(p)) << p;
  for (const std::string& p : {newPath, auxPath(newPath, 0), auxPath(newPath, 1)}) EXPECT_TRUE(isNonDirectory(p)) << p;
  EXPECT_TRUE(isNonDirectory(auxPath(oldPath, 3)));
  EXPECT_EQ(sqliteCli(newPath, "select take_name from track_info;"), "After/Renamed\n");
  // The renamed file keeps working through the same object.
  EXPECT_EQ(trackIndices(newPath), std::vector<std::int64_t>{1000});

  ASSERT_TRUE(deleteTrackFiles(*f));
  for (const std::string& p : {newPath, auxPath(newPath, 0), auxPath(newPath, 1)}) EXPECT_FALSE(isNonDirectory(p)) << p;
}

// A rename onto an existing file fails and leaves both tracks whole.
TEST(TrackFile, RenameNeverReplacesAnotherFile) {
  const RecordTrackInfo info = trackInfo("Mine");
  const std::string path = recordAndClose(info, 1);
  RecordTrackInfo other = info;
  other.take_name = "Theirs";
  const std::string blocker = auxPath(trackPath(other), 0);
  writeFileBytes(blocker, "someone else's pixels");
  TrackFileRef f = openForRead(path);
  EXPECT_FALSE(renameTrackFile(*f, "Theirs"));
  EXPECT_EQ(f->info().fn, path);
  EXPECT_EQ(f->info().take_name, "Mine");
  EXPECT_TRUE(isNonDirectory(path));
  EXPECT_TRUE(isNonDirectory(auxPath(path, 0)));
  EXPECT_FALSE(isNonDirectory(trackPath(other)));
  EXPECT_EQ(readFileBytes(blocker).size(), std::string("someone else's pixels").size());
  EXPECT_EQ(sqliteCli(path, "select take_name from track_info;"), "Mine\n");
}
