// Record operations on real track files: lookups at the edges, the pending
// limit, reads of short pixel files and asynchronous reads.
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/async/function_future.h"
#include "core/record/async_file_io.h"
#include "core/record/generic_record_ops.h"
#include "core/record/record_clock.h"
#include "core/record/record_stats.h"
#include "core/record/track_paths.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/pump.h"

namespace {

constexpr int kW = 96;
constexpr int kH = 20;

// The blob of frame 1 with the largest image a blob may describe:
// 16384 x 16384 bytes, far beyond what its pixel file holds.
std::string hugeImageBlob() {
  ImageFrame f = patternFrame(kW, kH, 100, 1);
  SerializeBuffer b;
  serializeFrame(b, f, false);
  std::vector<std::uint8_t> bytes = b.bytes();
  const std::size_t words = bytes.size() - 12;  // width, height, stride: the last three words
  for (int w = 0; w < 3; ++w)
    for (int k = 0; k < 4; ++k) bytes[words + std::size_t(4 * w + k)] = std::uint8_t(16384u >> (8 * k));
  std::string hex;
  for (std::uint8_t v : bytes) {
    const char digits[] = "0123456789abcdef";
    hex += digits[v >> 4];
    hex += digits[v & 15];
  }
  return hex;
}

// Frames at timestamps 100, 200, ... with pattern seeds 1, 2, ...
class ImageTrack : public ::testing::Test {
 protected:
  void record(int frames) {
    writer = std::make_unique<ImageRecordOps>("raw");
    ASSERT_TRUE(writer->open(info, true));
    for (int i = 1; i <= frames; ++i) writer->write(100 * i, patternFrame(kW, kH, 100 * i, i));
    path = writer->info().fn;
    ASSERT_TRUE(tickUntil([&] { return writer->pendingWrites() == 0; }));
  }
  std::unique_ptr<ImageRecordOps> reader() {
    auto r = openTrackReader(path);
    EXPECT_TRUE(r);
    return r;
  }
  // Runs `op`, then waits for the frame future to publish (the pixels come
  // from the file I/O thread); -1 when nothing was published. An `op` that
  // is expected to publish nothing gets a short look only (`expectNone`):
  // such a check can only pass more easily on a slow machine.
  static std::int64_t published(ImageRecordOps& ops, const std::function<void()>& op, ImageFrame* out = nullptr,
                                bool expectNone = false) {
    int count = 0;
    Future_<ImageFrame> frames = Future_<ImageFrame>::cast(ops.frameFuture());
    Future_<void> watch = functionFuture({frames}, [&] { ++count; }, false);
    op();
    if (!tickUntil([&] { return count > 0; }, expectNone ? 300 : kPatienceMs)) return -1;
    if (out) *out = frames.value();
    return frames.value().timestamp;
  }

  RecordTrackInfo info = trackInfo("Ops");
  std::unique_ptr<ImageRecordOps> writer;
  std::string path;
};

}  // namespace

TEST_F(ImageTrack, SeekAndStepAtTheEdges) {
  record(5);
  auto r = reader();
  struct Case {
    const char* name;
    bool seek;
    std::int64_t at;
    std::int64_t published;  // -1: nothing
    std::int64_t next;
  };
  const Case cases[] = {
      {"seek before the first", true, 50, -1, 100},
      {"seek onto the first", true, 100, 100, 200},
      {"seek between frames", true, 250, 200, 300},
      {"seek onto the last", true, 500, 500, -1},
      {"seek after the last", true, 10000, 500, -1},
      {"step from the first", false, 100, 100, 200},
      {"step inside", false, 300, 300, 400},
      {"step at the last", false, 500, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFrame f;
    const std::int64_t got = published(*r, [&] { c.seek ? r->seek(c.at) : r->step(c.at); }, &f, c.published < 0);
    EXPECT_EQ(got, c.published);
    EXPECT_EQ(r->nextIndex(), c.next);
    if (got > 0) {
      EXPECT_TRUE(hasPattern(f, int(got / 100)));
    }
  }
  std::int64_t lo = -1, hi = -1;
  EXPECT_TRUE(r->indexRange(lo, hi));
  EXPECT_EQ(lo, 100);
  EXPECT_EQ(hi, 500);
  std::vector<std::int64_t> all;
  r->listIndices(all);
  EXPECT_EQ(all, (std::vector<std::int64_t>{100, 200, 300, 400, 500}));

  ImageFrame key, out;
  key.timestamp = 450;
  ASSERT_TRUE(r->readAtOrEarlier(key, out));
  EXPECT_EQ(out.timestamp, 400);
  EXPECT_EQ(out.image.width(), kW);
  key.timestamp = 500;  // readAt, like step, never reads the last frame
  EXPECT_FALSE(r->readAt(key, out));
  key.timestamp = 300;
  ASSERT_TRUE(r->readAt(key, out));
  EXPECT_EQ(out.index, 3);
  key.timestamp = 50;
  EXPECT_FALSE(r->readAtOrEarlier(key, out));
}

TEST_F(ImageTrack, EmptyTrackRange) {
  record(0);
  auto r = reader();
  std::int64_t lo = -1, hi = -1;
  LogCapture log;
  EXPECT_TRUE(r->indexRange(lo, hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  const std::vector<LogMessage> m = log.messages();
  ASSERT_EQ(m.size(), 1u) << "the range line is on by default";
  EXPECT_EQ(m[0].category, "lumaro.record");
  EXPECT_EQ(m[0].type, QtInfoMsg);
  EXPECT_EQ(m[0].text.rfind("minMaxFrameIndex: track_uid = ", 0), 0u) << m[0].text;
  EXPECT_NE(m[0].text.find(", min = 0, max = 0"), std::string::npos) << m[0].text;
  EXPECT_FALSE(r->readAsync(0));
}

// With 500 writes pending the next frame is neither inserted nor queued and
// counts as a drop; once the disk catches up frames are stored again.
TEST_F(ImageTrack, PendingLimitDropsFrames) {
  writer = std::make_unique<ImageRecordOps>("raw");
  ASSERT_TRUE(writer->open(info, true));
  startTakeStatistics(info.take_uid);
  AsyncFileIO::instance().hold(true);
  for (int i = 1; i <= 500; ++i) writer->write(i, patternFrame(16, 2, i, i));
  EXPECT_EQ(writer->pendingWrites(), 500);
  writer->write(501, patternFrame(16, 2, 501, 501));
  EXPECT_EQ(writer->pendingWrites(), 500);
  RecordStats s = takeStatistics(info.take_uid);
  EXPECT_EQ(s.drops, 1);
  EXPECT_EQ(s.pending, 500);
  EXPECT_EQ(s.bytes, 500u * 32u);
  EXPECT_EQ(s.frames, 0) << "none on disk yet";
  AsyncFileIO::instance().hold(false);
  ASSERT_TRUE(tickUntil([&] { return writer->pendingWrites() == 0; }));
  writer->write(502, patternFrame(16, 2, 502, 502));
  ASSERT_TRUE(tickUntil([&] { return writer->pendingWrites() == 0; }));
  std::vector<std::int64_t> all;
  writer->listIndices(all);
  EXPECT_EQ(all.size(), 501u);
  EXPECT_EQ(all.back(), 502);
  EXPECT_EQ(std::count(all.begin(), all.end(), 501), 0);
  EXPECT_EQ(takeStatistics(info.take_uid).frames, 501) << "stored frames count rows, not drops";
  stopTakeStatistics(info.take_uid);
}

// The once-per-second line: the bytes of the last full second, the total,
// pending writes against the limit and the drops.
TEST_F(ImageTrack, DiskWriteLineOncePerSecond) {
  std::uint64_t now = 1000000000000;
  setRecordClock([&] { return now; });
  writer = std::make_unique<ImageRecordOps>("raw");
  ASSERT_TRUE(writer->open(info, true));
  LogCapture log;
  writer->write(1, patternFrame(1024, 1024, 1, 1));
  writer->write(2, patternFrame(1024, 1024, 2, 2));
  now += 1000000;
  writer->write(3, patternFrame(1024, 512, 3, 3));
  const std::string text = log.text();
  setRecordClock(nullptr);
  std::size_t lines = 0;
  for (std::size_t p = text.find("disk write: "); p != std::string::npos; p = text.find("disk write: ", p + 1)) ++lines;
  EXPECT_EQ(lines, 2u) << text;
  EXPECT_NE(text.find("disk write: 0 MB/s, total 1 MB, pending: "), std::string::npos) << text;
  EXPECT_NE(text.find("disk write: 2 MB/s, total 2.5 MB, pending: "), std::string::npos) << text;
  EXPECT_NE(text.find("/500, frame drops: 0\n"), std::string::npos) << text;
  ASSERT_TRUE(tickUntil([&] { return writer->pendingWrites() == 0; }));
}

// A frame whose pixels are not wholly in its pixel file (cut short by a
// crash or a copy, a forged or damaged row, a pixel file of another track)
// is never shown and reads back without pixels: nothing undefined comes out,
// and nothing is allocated for a size the file cannot hold.
TEST_F(ImageTrack, FramesWithoutTheirPixelsAreMissing) {
  record(3);
  const std::string aux0 = auxPath(path, 0);
  writer.reset();
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  ASSERT_EQ(::truncate(aux0.c_str(), 512 + 16384 + 100), 0);  // frame 2 cut, frame 3 gone
  const std::int64_t frame1 = 512;
  struct Case {
    const char* name;
    std::string sql;      // run on the track file before reading
    bool firstPresent;    // frame 1 (timestamp 100) still reads whole
  };
  const Case cases[] = {
      {"cut short", "", true},
      {"negative offset", "update data set aux_offset = -16384 where frame_index = 100;", false},
      {"offset overflowing with the size", "update data set aux_offset = 9223372036854775807 where frame_index = 100;",
       false},
      {"offset inside the header", "update data set aux_offset = 100 where frame_index = 100;", false},
      {"no pixel file named", "update data set aux_index = -1 where frame_index = 100;", false},
      {"a huge forged image", "update data set data = x'" + hugeImageBlob() + "' where frame_index = 100;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.sql.empty()) sqliteCli(path, c.sql);
    auto r = reader();
    ImageFrame f;
    EXPECT_EQ(published(*r, [&] { r->seek(100); }, &f, !c.firstPresent), c.firstPresent ? 100 : -1);
    if (c.firstPresent) {
      EXPECT_TRUE(hasPattern(f, 1));
    }
    EXPECT_EQ(published(*r, [&] { r->seek(200); }, nullptr, true), -1);
    EXPECT_EQ(published(*r, [&] { r->seek(300); }, nullptr, true), -1);
    for (std::int64_t index : {100, 200, 300}) {
      Future_<ImageFrame> read = Future_<ImageFrame>::cast(r->readAsync(index));
      ASSERT_TRUE(read);
      ASSERT_TRUE(tickUntil([&] { return read.isReady(); }));
      EXPECT_EQ(read.value().timestamp, index);
      EXPECT_EQ(read.value().image.empty(), index != 100 || !c.firstPresent) << index;
    }
    r.reset();
    ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
    sqliteCli(path, "update data set aux_offset = " + std::to_string(frame1) +
                        ", aux_index = 0 where frame_index = 100;");
  }

  // A pixel file of another track holds none of this one's pixels.
  const RecordTrackInfo other = trackInfo("Other");
  {
    ImageRecordOps o("raw");
    ASSERT_TRUE(o.open(other, true));
    o.write(100, patternFrame(kW, kH, 100, 9));
    ASSERT_TRUE(tickUntil([&] { return o.pendingWrites() == 0; }));
    ASSERT_EQ(::rename(auxPath(o.info().fn, 0).c_str(), aux0.c_str()), 0);
  }
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  auto r = reader();
  EXPECT_EQ(published(*r, [&] { r->seek(100); }, nullptr, true), -1);
}

// A forged row (bad blob) is reported and skipped, not thrown into the tick.
TEST_F(ImageTrack, BadRowsAreSkipped) {
  record(2);
  writer.reset();
  ASSERT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  sqliteCli(path, "update data set data = x'0102' where frame_index = 200;");
  auto r = reader();
  LogCapture log;
  EXPECT_EQ(published(*r, [&] { r->seek(250); }, nullptr, true), -1);
  EXPECT_NE(log.text().find("bad frame record: track_uid = "), std::string::npos);
  EXPECT_FALSE(r->readAsync(200));
  EXPECT_EQ(published(*r, [&] { r->seek(100); }), 100);
}

// readAsync: pixels included, ready when the read completes; none for an
// index that is not there; dropping the future early is safe.
TEST_F(ImageTrack, ReadAsync) {
  record(4);
  auto r = reader();
  EXPECT_FALSE(r->readAsync(150));
  Future_<ImageFrame> f = Future_<ImageFrame>::cast(r->readAsync(300));
  ASSERT_TRUE(f);
  ASSERT_TRUE(tickUntil([&] { return f.isReady(); }));
  EXPECT_EQ(f.value().timestamp, 300);
  EXPECT_TRUE(hasPattern(f.value(), 3));
  for (int i = 0; i < 10; ++i) r->readAsync(100);  // dropped at once: cancelled
  tickFor(30);
}

// Frames without aux part live wholly in their blob.
TEST(RecordOps, MarkerAndAuxTracks) {
  const RecordTrackInfo mi = trackInfo("Markers", "m", "markerf", "markers");
  auto markers = RecordOpsFactory::lookup("raw", "markerf");
  ASSERT_TRUE(markers->open(mi, true));
  MarkerFrame m;
  m.timestamp = 10;
  m.value0 = 3;
  m.markers.resize(2);
  m.markers[1].words[15] = 0xABCDEF01;
  markers->write(10, m);
  MarkerFrame later;
  later.timestamp = 20;
  markers->write(20, later);
  MarkerFrame out;
  ASSERT_TRUE(markers->readAt(m, out));
  EXPECT_EQ(out, m);
  EXPECT_EQ(sqliteCli(markers->info().fn, "select aux_index, aux_offset from data limit 1;"), "-1|0\n");
  FutureHandle h = markers->readAsync(20);
  ASSERT_TRUE(h.isReady());

  const RecordTrackInfo ai = trackInfo("Aux", "a", "auxf", "aux");
  auto aux = RecordOpsFactory::lookup("raw", "auxf");
  ASSERT_TRUE(aux->open(ai, true));
  AuxFrame a;
  a.timestamp = 5;
  a.payload = {1, 2, 3};
  LogCapture log;
  aux->write(5, a);
  EXPECT_NE(log.text().find("pending: 0/0, frame drops: 0"), std::string::npos) << log.text();
  int count = 0;
  Future_<AuxFrame> frames = Future_<AuxFrame>::cast(aux->frameFuture());
  Future_<void> watch = functionFuture({frames}, [&] { ++count; }, false);
  aux->seek(7);
  EXPECT_EQ(count, 1);  // no read to wait for
  EXPECT_EQ(frames.value(), a);
}
