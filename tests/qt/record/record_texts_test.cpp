// The texts the recording UI composes: sizes, lengths and counts, the
// status line and its tooltip, the saved take, the indicator, the playback
// time, the take rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "qt/record/recording_list_widget.h"
#include "qt/record/recording_indicator.h"
#include "qt/record/size_text.h"
#include "qt/record/take_texts.h"
#include "qt/record/uibind_playback_controls.h"
#include "qt/record/uibind_record_button.h"

// Each case checks where a unit steps up: 1024 stays "1024 B" and only 1025 becomes "1.0 KB" (1025
// / 1024 rounds to 1.0), and a unit is always 1024 of the one below. GB is the largest unit, so 5
// × 1024⁴ bytes shows as "5120.0 GB". 129170204672 / 1073741824 ≈ 120.30, which gives "120.3 GB".
TEST(RecordTexts, SizeText) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  };
  for (const Case& c : {Case{0, "0 B"}, Case{1000, "1000 B"}, Case{1024, "1024 B"}, Case{1025, "1.0 KB"},
                        Case{2048, "2.0 KB"}, Case{1048576, "1024.0 KB"}, Case{1048577, "1.0 MB"},
                        Case{1073741824, "1024.0 MB"}, Case{1073741825, "1.0 GB"},
                        Case{1610612736, "1.5 GB"}, Case{129170204672, "120.3 GB"},
                        Case{5497558138880, "5120.0 GB"}}) {
    EXPECT_EQ(sizeText(c.bytes), c.text) << c.bytes;
  }
}

TEST(RecordTexts, DurationsAndCounts) {
  struct Duration {
    std::int64_t seconds;
    const char* text;
  };
  for (const Duration& c : {Duration{0, "0:00"}, Duration{7, "0:07"}, Duration{312, "5:12"},
                            Duration{3599, "59:59"}, Duration{3600, "1:00:00"}, Duration{37230, "10:20:30"}}) {
    // 999999 is added just under the next whole second and must be dropped, not rounded up: 7 s
    // plus 999999 still shows "0:07". Hours appear only from 3600 s on, so 3599 gives "59:59" and
    // 37230 gives 10 h 20 min 30 s, "10:20:30".
    EXPECT_EQ(durationText(c.seconds * 1000000 + 999999), c.text) << c.seconds;
  }
  // A negative length shows as zero.
  EXPECT_EQ(durationText(-5), "0:00");
  struct Count {
    std::int64_t n;
    const char* text;
  };
  // Commas group thousands and the sign stays in front. INT64_MIN is the one value whose magnitude
  // does not fit in int64_t.
  for (const Count& c : {Count{0, "0"}, Count{999, "999"}, Count{1000, "1,000"}, Count{18720, "18,720"},
                         Count{1234567, "1,234,567"}, Count{-4200, "-4,200"},
                         Count{INT64_MIN, "-9,223,372,036,854,775,808"}}) {
    EXPECT_EQ(countText(c.n), c.text) << c.n;
  }
}

TEST(RecordTexts, StatusLineSavedTakeAndIndicator) {
  RecordStats s;
  s.active = true;
  s.bytes = 1610612736;
  // The rate is in bytes per second, with 1048576 bytes to the MB as in sizeText, so it prints
  // "31.2 MB/s".
  s.rate = 31.2 * 1048576;
  s.pending = 3;
  s.drops = 0;
  s.missing = 4;
  s.frames = 18720;
  const std::int64_t length = 312 * 1000000LL;
  // The second argument is the free disk space and becomes "120.3 GB disk remaining". A length of
  // 312,000,000 becomes "5:12", the same scale durationText uses above.
  EXPECT_EQ(UIBindRecordButton::statusText(s, 129170204672, length),
            "RECORDING: 5:12, 18,720 frames stored\n4 missing, 0 dropped\n1.5 GB written, 120.3 GB disk remaining, "
            "31.2 MB/s, 3 pending frames");
  EXPECT_NE(UIBindRecordButton::lossText(s).find("Missing: 4 "), std::string::npos) << UIBindRecordButton::lossText(s);
  // Missing frames alone count as losses; the two checks below show that drops alone count as
  // well.
  EXPECT_TRUE(UIBindRecordButton::hasLosses(s));
  s.missing = 3;
  // The missing count is always named, but drops are named only when there are any, as the next
  // check shows.
  EXPECT_EQ(takeSavedText("X", length, s), "Take 'X' saved: 5:12, 18,720 frames, 3 missing");
  s.missing = 0;
  EXPECT_FALSE(UIBindRecordButton::hasLosses(s));
  s.drops = 2;
  EXPECT_TRUE(UIBindRecordButton::hasLosses(s));
  EXPECT_EQ(takeSavedText("X", length, s), "Take 'X' saved: 5:12, 18,720 frames, 0 missing, 2 dropped")
      << "drops are named when there are some";
  // The indicator puts two spaces before the take name; titleNote is the same text without a name.
  EXPECT_EQ(RecordingIndicator::indicatorText(length, "Lab run"), "\u25CF REC 5:12  Lab run");
  EXPECT_EQ(RecordingIndicator::titleNote(length), "\u25CF REC 5:12");
  s.active = false;
  EXPECT_EQ(UIBindRecordButton::statusText(s, 129170204672, length), "") << "inactive figures give an empty line";
}

TEST(RecordTexts, PlaybackTime) {
  struct Case {
    double position, duration;
    const char* text;
  };
  // Here minutes do not roll over into hours: 3725 s shows "62:05" and 6000 s shows "100:00".
  // 59.999 s shows "0:59" because the seconds are truncated.
  for (const Case& c : {Case{0, 0, "0:00 / 0:00"}, Case{83, 3725, "1:23 / 62:05"}, Case{59.999, 60, "0:59 / 1:00"},
                        Case{600, 6000, "10:00 / 100:00"}}) {
    // The arguments are nanoseconds, and the cast to uint64 drops any fraction.
    EXPECT_EQ(UIBindPlaybackControls::timeText(std::uint64_t(c.position * 1e9), std::uint64_t(c.duration * 1e9)),
              c.text);
  }
}

TEST(RecordTexts, TakeRowShowsNameAndLocalCreationTime) {
  RecordTrackInfo take;
  take.take_name = "Morning (2)";
  // tm_year counts from 1900 and tm_mon from zero, so 2 is March. tm_isdst = -1 lets mktime decide
  // daylight saving, so the same local wall-clock time comes back in column 1.
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 9;
  local.tm_hour = 7;
  local.tm_min = 5;
  local.tm_sec = 3;
  local.tm_isdst = -1;
  take.created = std::mktime(&local);
  // Column 0 is the take name exactly as given; column 1 is the local creation time as YYYY-MM-DD
  // hh:mm:ss.
  EXPECT_EQ(RecordingListWidget::takeText(take, 0), "Morning (2)");
  EXPECT_EQ(RecordingListWidget::takeText(take, 1), "2024-03-09 07:05:03");
}
