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

  writeFileBytes(auxPath(path, 0), std::string(600, 'x'));
  TrackCheck foreign = verifyTrack(path);
  ASSERT_EQ(foreign.problems.size(), 1u);
  EXPECT_NE(foreign.problems[0].find("not this track's pixel file"), std::string::npos);

  writeFileBytes(path, "garbage");
  EXPECT_FALSE(verifyTrack(path).usable);
}
