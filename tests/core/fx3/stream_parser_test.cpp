// Frame assembly from stream bytes: packets to pictures, the wrap rule,
// damaged streams, spans of any size, the region order, indexes and
// timestamps, and the ready queue's drop.
#include <gtest/gtest.h>

#include <cstring>

#include "core/fx3/fx3_frame_queue.h"
#include "core/fx3/fx3_stream_parser.h"
#include "tests/core/fx3/stream_bytes.h"

using namespace streamtest;

namespace {

const UID kUid = UID::fromText("stream");

struct Collected {
  std::vector<ImageFrame> frames;
  FX3StreamParser parser{"vexa5u3mt9v022:T1", kUid, [this](ImageFrame&& f) { frames.push_back(std::move(f)); }};
};

// The payload of every packet of `capture` (but the one at `lost`) landed
// in the frame.
::testing::AssertionResult holdsCapture(ImageFrame& frame, int capture, std::size_t lost = 0) {
  const std::uint8_t* p = frame.image.plane(0);
  for (std::size_t offset = 512; offset < camproto::kCaptureBytes; offset += 512)
    for (std::size_t i = 0; i < 512 && offset != lost; i += 37)
      if (p[offset + i] != payloadByte(capture, offset, i))
        return ::testing::AssertionFailure() << "byte " << offset + i << " of capture " << capture;
  return ::testing::AssertionSuccess();
}

std::vector<std::uint8_t> twoCapturesAndOnePacket(std::uint32_t highBits = 0) {
  std::vector<std::uint8_t> s;
  addCapture(s, 0, highBits);
  addCapture(s, 1, highBits);
  addPacket(s, 256 | highBits, 2);
  return s;
}

TEST(FX3StreamParser, EachCycleBecomesOneFrameWhateverTheSpanSizes) {
  const std::vector<std::uint8_t> stream = twoCapturesAndOnePacket();
  // Transfer-sized, odd sizes that split sync words, position words and
  // payloads everywhere, and single bytes.
  for (const std::vector<std::size_t>& spans : std::vector<std::vector<std::size_t>>{
           {131072}, {1000}, {520}, {517, 3, 2, 1001}, {1}}) {
    SCOPED_TRACE(spans.front());
    Collected c;
    Feeder feeder(c.parser);
    feeder.feed(stream, spans);
    ASSERT_EQ(c.frames.size(), 2u);
    for (int k = 0; k < 2; ++k) {
      ImageFrame& f = c.frames[std::size_t(k)];
      EXPECT_EQ(f.index, k);
      EXPECT_EQ(f.tag, 1);
      EXPECT_EQ(f.source, "vexa5u3mt9v022:T1");
      EXPECT_EQ(f.stream_uid, kUid);
      EXPECT_EQ(f.image.format(), GRAY8);
      EXPECT_EQ(f.image.width(), 752);
      EXPECT_EQ(f.image.height(), 2400);
      EXPECT_TRUE(holdsCapture(f, k));
    }
    EXPECT_EQ(c.frames[1].timestamp - c.frames[0].timestamp, 16666666);
    // Every span comes back, in order, once read.
    feeder.drain();
    EXPECT_EQ(feeder.held(), 0u);
    EXPECT_TRUE(feeder.releasedInOrder());
  }
}

TEST(FX3StreamParser, RegionsListTheSensorsInPanoramaOrder) {
  Collected c;
  Feeder(c.parser).feed(twoCapturesAndOnePacket());
  ASSERT_FALSE(c.frames.empty());
  const ImageRegions& regions = c.frames[0].image.regions();
  ASSERT_EQ(regions.size(), 5u);
  // Sensor k travels in stream slot 0, 2, 4, 1, 3.
  const int y[] = {0, 960, 1920, 480, 1440};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(regions[std::size_t(k)], (ImageRegion{0, y[k], 752, 480})) << k;
}

TEST(FX3StreamParser, DamagedStreamsLoseOnlyTheDamage) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stream;
    std::size_t lost;  // byte offset of a packet that cannot arrive
  };
  std::vector<Case> cases;
  {
    // Garbage (whole words) between packets.
    std::vector<std::uint8_t> s;
    const std::vector<std::uint8_t> clean = twoCapturesAndOnePacket();
    for (std::size_t at = 0; at < clean.size(); at += 520) {
      for (int g = 0; g < 12; ++g) s.push_back(std::uint8_t(0x4B + g));
      s.insert(s.end(), clean.begin() + long(at), clean.begin() + long(at + 520));
    }
    cases.push_back({"garbage between packets", s, 0});
  }
  // Bits 22 to 31 of the position word carry no meaning.
  cases.push_back({"high bits in position words", twoCapturesAndOnePacket(0xFFC00000u), 0});
  {
    // Packets for position 0 and 255 (byte offset 0) mid-capture: were they
    // taken, the offset would go backwards and cut the frame short.
    std::vector<std::uint8_t> s;
    addCapture(s, 0);
    s.resize(520 * 1000);
    addPacket(s, 0, 9);
    addPacket(s, 255, 9);
    std::vector<std::uint8_t> rest;
    addCapture(rest, 0);
    s.insert(s.end(), rest.begin() + 520 * 1000, rest.end());
    addCapture(s, 1);
    addPacket(s, 256, 2);
    cases.push_back({"skipped positions 0 and 255", s, 0});
  }
  {
    // A damaged sync word loses that packet only (packet 7: offset 4096).
    std::vector<std::uint8_t> s = twoCapturesAndOnePacket();
    s[520 * 7] ^= 0x01;
    cases.push_back({"damaged sync word", s, 4096});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collected got;
    Feeder(got.parser).feed(c.stream, {4096});
    ASSERT_EQ(got.frames.size(), 2u);
    EXPECT_TRUE(holdsCapture(got.frames[0], 0, c.lost));
    EXPECT_TRUE(holdsCapture(got.frames[1], 1));
  }
}

TEST(FX3StreamParser, PositionWordsMapToByteOffsets) {
  struct Case {
    std::uint32_t word;
    std::size_t offset;  // current offset afterwards
    std::uint32_t frames;  // frames emitted
  };
  // After a packet at byte offset 5120 (position 2560):
  for (const Case& c : {Case{256, 512, 1},                    // backwards: the frame is complete
                        Case{2560, 5120, 0},                  // the same place again
                        Case{0, 5120, 0},                     // skipped
                        Case{255, 5120, 0},                   // offset 510 rounds to 0: skipped
                        Case{256 | 0xFFC00000u, 512, 1},      // upper bits ignored
                        Case{902400 + 5120, 10240, 0},        // taken modulo 902400
                        Case{0x3FFFFF, 1168896, 0},           // the largest word
                        Case{902399, 1804288, 0}}) {          // the last packet's place
    SCOPED_TRACE(c.word);
    Collected got;
    std::vector<std::uint8_t> s;
    addPacket(s, 2560, 0);
    addPacket(s, c.word, 0);
    Feeder(got.parser).feed(s);
    EXPECT_EQ(got.parser.currentOffset(), c.offset);
    EXPECT_EQ(got.parser.frameCounter(), c.frames);
    EXPECT_EQ(got.parser.state(), FX3StreamParser::State::SeekSync);
  }
}

TEST(FX3StreamParser, TruncatedStreamWaitsForTheRestAndDetachingKeepsIt) {
  std::vector<std::uint8_t> s = twoCapturesAndOnePacket();
  const std::size_t cut = 520 * 3000 + 8 + 100;  // 100 bytes into a payload
  const std::vector<std::uint8_t> head(s.begin(), s.begin() + long(cut));
  const std::vector<std::uint8_t> tail(s.begin() + long(cut), s.end());

  Collected got;
  Feeder feeder(got.parser);
  feeder.feed(head, {70, 30, 131072});
  EXPECT_EQ(got.parser.state(), FX3StreamParser::State::CopyPayload);
  EXPECT_EQ(got.parser.unreadBytes(), 100u);
  EXPECT_GE(feeder.held(), 2u);  // the payload's bytes straddle spans
  // A transport running out of buffers makes the parser keep the bytes.
  feeder.detach();
  EXPECT_EQ(feeder.held(), 0u);
  EXPECT_EQ(got.parser.unreadBytes(), 100u);
  feeder.feed(tail, {60, 131072});
  ASSERT_EQ(got.frames.size(), 2u);
  EXPECT_TRUE(holdsCapture(got.frames[0], 0));
  EXPECT_TRUE(holdsCapture(got.frames[1], 1));
}

TEST(FX3StreamParser, ArbitraryBytesNeverWriteOutsideThePicture) {
  // Random words with sync words and position words sprinkled in.
  std::vector<std::uint8_t> s;
  std::uint32_t x = 12345;
  auto next = [&x] { return x = x * 1664525u + 1013904223u; };
  for (int i = 0; i < 400000; ++i) {
    const std::uint32_t r = next();
    putLE32(s, r % 5 == 0 ? camproto::kSyncWord : r);
  }
  Collected got;
  Feeder(got.parser).feed(s, {997, 4096, 3});
  for (ImageFrame& f : got.frames) EXPECT_EQ(f.image.height(), 2400);
  EXPECT_LT(got.parser.currentOffset(), camproto::kCaptureBytes);
}

TEST(FX3FrameQueue, ThirtyFramesWaitAndTheNextKeptFrameShowsTheGap) {
  FX3FrameQueue queue;
  FX3StreamParser parser("vexa5u3mt9v022:T1", kUid, [&queue](ImageFrame&& f) { queue.push(std::move(f)); });
  Feeder feeder(parser);
  std::vector<std::uint8_t> capture;
  addCapture(capture, 0);
  // 33 cycles complete 32 frames (0 to 31): 30 wait, 2 are dropped.
  for (int k = 0; k < 33; ++k) feeder.feed(capture, {131072});
  EXPECT_EQ(queue.dropped(), 2u);
  std::vector<ImageFrame> taken;
  queue.take(taken);
  ASSERT_EQ(taken.size(), 30u);
  for (std::size_t k = 0; k < taken.size(); ++k) {
    EXPECT_EQ(taken[k].index, int(k));
    if (k > 0) {
      const std::int64_t step = taken[k].timestamp - taken[k - 1].timestamp;
      EXPECT_TRUE(step == 16666666 || step == 16666667) << step;
    }
  }
  EXPECT_EQ(taken[3].timestamp, 50000000);
  feeder.feed(capture, {131072});
  std::vector<ImageFrame> next;
  queue.take(next);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].index, 32);
}

}  // namespace
