// Seek latency of an image track: the lookups a playback tick makes per
// track (last frame at or before a time, its row, the next index), on takes
// of 1,000, 10,000 and 216,000 frames (one hour at 60 per second), without
// and with the (track_uid, frame_index) index. Median and worst of random
// seeks, in microseconds; goal: under 1 ms median at 216,000 frames.
//
//   bench_record_seek [directory]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/async/log.h"
#include "core/record/frame_serialize.h"
#include "core/record/generic_record_ops.h"
#include "core/record/recordings_dir.h"
#include "core/record/track_file.h"

namespace {

constexpr std::int64_t kFrameNanos = 16666667;

// A track of `frames` rows as the recorder writes them (the pixels are not
// needed to time the lookups). Returns the writer's handle: while it is
// held, readers share the file as it is.
TrackFileRef makeTrack(int frames) {
  RecordTrackInfo info;
  info.take_uid = UID::create();
  info.track_uid = UID::create();
  info.take_name = "seek " + std::to_string(frames);
  info.data_type = "imagef";
  info.track_type = "images";
  info.format = "raw";
  TrackFileRef f = openForWrite(info);
  SqliteConnection& db = *f->connection();
  db.exec(kDataSchemaSql);
  db.exec("begin;");
  ImageFrame frame;
  frame.source = "vexa5u3mt9v022:SIM0001";
  frame.image = Image::create(GRAY8, 752, 2400);
  SerializeBuffer blob;
  std::int64_t offset = 512;
  for (int i = 0; i < frames; ++i) {
    frame.timestamp = 1000000000 + std::int64_t(i) * kFrameNanos;
    frame.index = i;
    blob.clear();
    serializeFrame(blob, frame, false);
    f->statement("insert into data (track_uid, frame_index, data, aux_index, aux_offset) values (?,?,?,?,?);")
        .bindBlob(info.track_uid.bytes().data(), 16)
        .bind(frame.timestamp)
        .bindBlob(blob.bytes().data(), blob.size())
        .bind(std::int32_t(0))
        .bind(offset)
        .execute();
    offset += 1818624;
  }
  db.exec("commit;");
  return f;
}

struct Figures {
  double median, worst;
};

Figures timeSeeks(ImageRecordOps& ops, int frames, int seeks) {
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::int64_t> at(1000000000, 1000000000 + std::int64_t(frames) * kFrameNanos);
  std::vector<double> us;
  for (int i = 0; i < seeks; ++i) {
    const std::int64_t t = at(rng);
    const auto start = std::chrono::steady_clock::now();
    ops.seek(t);
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us.back()};
}

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  std::string dir = argc > 1 ? argv[1] : "";
  if (dir.empty()) {
    char templ[] = "/tmp/lumaro-seek-XXXXXX";
    dir = ::mkdtemp(templ);
  }
  setRecordingsDir(dir);
  std::printf("%-8s %-6s %12s %12s %8s\n", "frames", "index", "median us", "worst us", "seeks");
  for (int frames : {1000, 10000, 216000}) {
    TrackFileRef writer = makeTrack(frames);
    ImageRecordOps reader("raw");
    RecordTrackInfo info;
    info.fn = writer->info().fn;
    reader.open(info, false);
    const int slowSeeks = frames >= 100000 ? 30 : 300;
    const Figures without = timeSeeks(reader, frames, slowSeeks);
    writer->connection()->exec(kDataIndexSql);
    const Figures with = timeSeeks(reader, frames, 3000);
    std::printf("%-8d %-6s %12.1f %12.1f %8d\n", frames, "no", without.median, without.worst, slowSeeks);
    std::printf("%-8d %-6s %12.1f %12.1f %8d\n", frames, "yes", with.median, with.worst, 3000);
    std::fflush(stdout);
  }
  if (argc <= 1) std::filesystem::remove_all(dir);
  return 0;
}
