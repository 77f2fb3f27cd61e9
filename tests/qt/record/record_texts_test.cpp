// The texts the recording UI composes: sizes, the status line and its
// tooltip, the playback time, the take rows.
#include <gtest/gtest.h>

#include <ctime>

#include "qt/record/recording_list_widget.h"
#include "qt/record/size_text.h"
#include "qt/record/uibind_playback_controls.h"
#include "qt/record/uibind_record_button.h"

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

TEST(RecordTexts, StatusLine) {
  RecordStats s;
  s.active = true;
  s.bytes = 1610612736;
  s.rate = 31.2 * 1048576;
  s.pending = 3;
  s.drops = 0;
  s.missing = 4;
  EXPECT_EQ(UIBindRecordButton::statusText(s, 129170204672),
            "RECORDING: 1.5 GB written, 120.3 GB disk remaining\n31.2 MB/s, 3 pending frames, 0 dropped frames");
  EXPECT_NE(UIBindRecordButton::missingText(s).find(": 4 "), std::string::npos) << UIBindRecordButton::missingText(s);
  s.active = false;
  EXPECT_EQ(UIBindRecordButton::statusText(s, 129170204672), "") << "inactive figures give an empty line";
}

TEST(RecordTexts, PlaybackTime) {
  struct Case {
    double position, duration;
    const char* text;
  };
  for (const Case& c : {Case{0, 0, "0:00 / 0:00"}, Case{83, 3725, "1:23 / 62:05"}, Case{59.999, 60, "0:59 / 1:00"},
                        Case{600, 6000, "10:00 / 100:00"}}) {
    EXPECT_EQ(UIBindPlaybackControls::timeText(std::uint64_t(c.position * 1e9), std::uint64_t(c.duration * 1e9)),
              c.text);
  }
}

TEST(RecordTexts, TakeRowShowsNameAndLocalCreationTime) {
  RecordTrackInfo take;
  take.take_name = "Morning (2)";
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 9;
  local.tm_hour = 7;
  local.tm_min = 5;
  local.tm_sec = 3;
  local.tm_isdst = -1;
  take.created = std::mktime(&local);
  EXPECT_EQ(RecordingListWidget::takeText(take, 0), "Morning (2)");
  EXPECT_EQ(RecordingListWidget::takeText(take, 1), "2024-03-09 07:05:03");
}
