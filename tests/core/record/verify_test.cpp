// Verifying a track: complete, with pixels cut off, with an unreadable row,
// with a foreign pixel file; captures the track lacks; tracks no reader can
// read whole; pixel file numbers that are no pixel file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/record/generic_record_ops.h"
#include "core/record/track_paths.h"
#include "core/record/track_verify.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {

// Three frames at frame indices 1, 2, 3 of the captures `captures`.
std::string recordThree(std::vector<int> captures = {1, 2, 3}) {
  ImageRecordOps ops("raw");
  EXPECT_TRUE(ops.open(trackInfo("Verified"), true));
  for (int i = 1; i <= 3; ++i) ops.write(i, patternFrame(752, 480, i, captures[std::size_t(i - 1)]));
  const std::string path = ops.info().fn;
  EXPECT_TRUE(tickUntil([&] { return ops.pendingWrites() == 0; }));
  return path;
}

}  // namespace

TEST(VerifyTrack, FindsWhatIsMissing) {
  const std::string path = recordThree();
  tickUntil([] { return openTrackFileCount() == 0; });
  TrackCheck ok = verifyTrack(path);
  EXPECT_TRUE(ok.ok()) << (ok.problems.empty() ? "" : ok.problems[0]);
  EXPECT_EQ(ok.frames, 3);
  EXPECT_EQ(ok.missing, 0);

  // The last frame's pixels cut short, as by a crash.
  ASSERT_EQ(::truncate(auxPath(path, 0).c_str(), 512 + 2 * 376832 + 1000), 0);
  sqliteCli(path, "update data set data = x'00' where frame_index = 1;");
  TrackCheck cut = verifyTrack(path);
  EXPECT_FALSE(cut.ok());
  EXPECT_EQ(cut.frames, 3);
  EXPECT_EQ(cut.missing, 2);

  // Rows no writer makes: each frame's pixels count as missing, and no sum
  // of offset and size may overflow on the way.
  const std::string whole = "update data set data = (select data from data where frame_index = 2) where frame_index = 1;";
  sqliteCli(path, whole);
  for (const char* offset : {"-16384", "9223372036854775807", "100", "-9223372036854775808", "99999999999"}) {
    SCOPED_TRACE(offset);
    sqliteCli(path, std::string("update data set aux_offset = ") + offset + " where frame_index = 1;");
    TrackCheck forged = verifyTrack(path);
    EXPECT_FALSE(forged.ok());
    EXPECT_EQ(forged.missing, 2);  // this one and the cut one
  }
  sqliteCli(path, "update data set aux_offset = 512, aux_index = -1 where frame_index = 1;");
  EXPECT_EQ(verifyTrack(path).missing, 2);  // an image frame's pixels in no file

  writeFileBytes(auxPath(path, 0), std::string(600, 'x'));
  TrackCheck foreign = verifyTrack(path);
  ASSERT_EQ(foreign.problems.size(), 1u);
  EXPECT_NE(foreign.problems[0].find("not this track's pixel file"), std::string::npos);

  writeFileBytes(path, "garbage");
  EXPECT_FALSE(verifyTrack(path).usable);
}

// Captures absent between the first and last frame are counted, from the
// frames' capture indices; the files are sound without them.
TEST(VerifyTrack, CountsTheCapturesATrackLacks) {
  const std::string path = recordThree({10, 11, 15});
  tickUntil([] { return openTrackFileCount() == 0; });
  const TrackCheck c = verifyTrack(path);
  EXPECT_EQ(c.gaps, 3);
  EXPECT_EQ(c.frames, 3);
  EXPECT_TRUE(c.ok()) << (c.problems.empty() ? "" : c.problems[0]);
}

// A track that no reader reads whole is never ok, whatever its frames.
TEST(VerifyTrack, TracksNotReadableWholeAreNotOk) {
  struct Case {
    const char* what;
    const char* damage;  // SQL run on the track file
    const char* problem;
  } cases[] = {
      {"unknown data type", "update track_info set data_type = 'videof';", "unknown data type \"videof\""},
      {"rows of another track", "update data set track_uid = zeroblob(16) where frame_index = 2;",
       "1 frame rows carry another track's UID"},
      {"two frames under one index", "insert into data select * from data where frame_index = 2;",
       "1 frames stored under the frame index of another (frame indices 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = recordThree();
    tickUntil([] { return openTrackFileCount() == 0; });
    ASSERT_EQ(sqliteCli(path, c.damage), "");
    const TrackCheck check = verifyTrack(path);
    EXPECT_FALSE(check.ok());
    EXPECT_EQ(check.missing, 0);
    std::string all;
    for (const std::string& p : check.problems) all += p + "\n";
    EXPECT_NE(all.find(c.problem), std::string::npos) << all;
  }

  // Pages SQLite finds malformed: the description still reads, the rows not.
  const std::string path = recordThree();
  tickUntil([] { return openTrackFileCount() == 0; });
  const int page = std::stoi(sqliteCli(path, "select rootpage from sqlite_master where name = 'data';"));
  const int pageSize = std::stoi(sqliteCli(path, "pragma page_size;"));
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  ASSERT_GE(bytes.size(), std::size_t(page) * pageSize);
  std::fill(bytes.begin() + std::ptrdiff_t(page - 1) * pageSize, bytes.begin() + std::ptrdiff_t(page - 1) * pageSize + 64, 0xEE);
  writeFileBytes(path, std::string(bytes.begin(), bytes.end()));
  const TrackCheck damaged = verifyTrack(path);
  EXPECT_TRUE(damaged.usable);
  EXPECT_FALSE(damaged.ok());
  ASSERT_FALSE(damaged.problems.empty());
  EXPECT_NE(damaged.problems[0].find("database damaged"), std::string::npos) << damaged.problems[0];
}

// A pixel file number that is no integer of the range locates no pixels:
// the frame is missing, never read from pixel file 0 (which holds other
// frames' pixels).
TEST(VerifyTrack, PixelFileNumbersOutOfRangeAreMissingFrames) {
  for (const char* number : {"'zero'", "4294967296", "-3", "0.5", "x'00'", "null"}) {
    SCOPED_TRACE(number);
    const std::string path = recordThree();
    tickUntil([] { return openTrackFileCount() == 0; });
    ASSERT_EQ(sqliteCli(path, std::string("update data set aux_index = ") + number + " where frame_index = 1;"), "");
    const TrackCheck c = verifyTrack(path);
    EXPECT_EQ(c.missing, 1);
    EXPECT_FALSE(c.ok());
    auto reader = openTrackReader(path);
    ASSERT_TRUE(reader);
    Future_<ImageFrame> first = Future_<ImageFrame>::cast(reader->readAsync(1));
    ASSERT_TRUE(first && first.isReady());
    EXPECT_TRUE(first.value().image.empty());
    Future_<ImageFrame> second = Future_<ImageFrame>::cast(reader->readAsync(2));
    ASSERT_TRUE(tickUntil([&] { return second.isReady(); }));
    EXPECT_TRUE(hasPattern(second.value(), 2));
  }
}
