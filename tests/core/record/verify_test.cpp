// Verifying a track: complete, with pixels cut off, with an unreadable row,
// with a foreign pixel file.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/record/generic_record_ops.h"
#include "core/record/track_paths.h"
#include "core/record/track_verify.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {

std::string recordThree() {
  ImageRecordOps ops("raw");
  EXPECT_TRUE(ops.open(trackInfo("Verified"), true));
  for (int i = 1; i <= 3; ++i) ops.write(i, patternFrame(752, 480, i, i));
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
