// Take files are outside input: copied from other machines, cut short by a
// crash, edited by hand. The first two bytes give the length of the track
// database (little-endian, cut to what follows); the bytes after the
// database are its pixel file. The pair is opened as a track the way the
// catalogue, verify, playback and export open one, and every frame listed
// is read: a read either gives a frame whose pixels all came from the file
// or says they are missing.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "core/async/main_tick.h"
#include "core/async/scheduler.h"
#include "core/record/async_file_io.h"
#include "core/record/record_ops.h"
#include "core/record/track_file.h"
#include "core/record/track_paths.h"
#include "core/record/track_verify.h"
#include "fuzz/fuzz_temp_dir.h"

namespace {

constexpr std::size_t kMaxFramesRead = 16;

// Until the read is done; the file I/O worker delivers on this thread.
void waitFor(const FutureHandle& f) {
  while (!f.isReady()) {
    deliverCompletions();
    std::this_thread::yield();
  }
}

void readFrames(const std::string& path, const std::string& dataType) {
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup("raw", dataType);
  if (!ops) return;
  RecordTrackInfo info;
  info.fn = path;
  if (!ops->open(info, false)) return;
  try {
    std::vector<std::int64_t> indices;
    ops->listIndices(indices);
    std::int64_t smallest = 0, largest = 0;
    ops->indexRange(smallest, largest);
    if (indices.size() > kMaxFramesRead) indices.resize(kMaxFramesRead);
    for (std::int64_t index : indices) {
      FutureHandle read = ops->readAsync(index);
      if (read) waitFor(read);
      ops->seek(index);
      ops->step(index);
    }
  } catch (const std::exception&) {
    // SQLite errors of a damaged database surface as sqlite_error.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = [] {
    recordMainThread();
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  const std::size_t dbSize = std::min<std::size_t>(std::size_t(data[0] | data[1] << 8), size - 2);
  const std::string path = fuzzTempDir() + "/t.rec";
  for (const char* extra : {"-journal", "-wal", "-shm"}) std::remove((path + extra).c_str());
  if (!writeFuzzFile(path, data + 2, dbSize) ||
      !writeFuzzFile(auxPath(path, 0), data + 2 + dbSize, size - 2 - dbSize))
    std::abort();

  verifyTrack(path);
  std::string dataType;
  {
    TrackFileRef f = openForRead(path);
    if (f->connected()) dataType = f->info().data_type;
  }
  if (!dataType.empty()) readFrames(path, dataType);
  // Published frames and cancelled reads settle; then every file is closed.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (openTrackFileCount() > 0 && std::chrono::steady_clock::now() < end) {
    runMainTick();
    std::this_thread::yield();
  }
  if (openTrackFileCount() != 0) std::abort();
  runMainTick();
  return 0;
}
