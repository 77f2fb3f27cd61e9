#pragma once
// Where an export run writes: files below one base directory, written
// through the asynchronous file I/O service with block size 1 (ordinary
// files). Main thread only; write completions arrive through
// deliverCompletions (the main tick delivers them).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/async/future.h"
#include "core/async/value_future.h"
#include "core/export/record_export_buffer.h"

// A future that becomes ready when one buffer has been written; it keeps the
// buffer alive until then. Its value (bool) says whether every byte went out.
class RecordExportWriteImpl : public FutureImpl {
 public:
  explicit RecordExportWriteImpl(std::shared_ptr<const RecordExportBuffer> buffer) : buffer_(std::move(buffer)) {}
  void* value() override { return &ok_; }
  void finish(bool ok);

 private:
  std::shared_ptr<const RecordExportBuffer> buffer_;
  bool ok_ = false;
};

// One open file: a descriptor and the offset of its next write.
struct RecordExportFile {
  std::string path;
  int fd = -1;
  std::uint64_t next = 0;
  int pending = 0;        // writes submitted and not yet completed
  bool truncate = false;  // rewritten while writes were pending: cut to `next` after the last
  bool ok = true;         // every write so far went out whole
};

class RecordExportTarget {
 public:
  static constexpr int kMaxPendingWrites = 20;

  explicit RecordExportTarget(std::string baseDir);
  // Waits, delivering file completions meanwhile, until every write has
  // completed; then closes the files.
  ~RecordExportTarget();
  RecordExportTarget(const RecordExportTarget&) = delete;
  RecordExportTarget& operator=(const RecordExportTarget&) = delete;

  // Writes `buffer` to base + "/" + relativePath, creating the directories
  // first. Without `append` the file is created or replaced, with it the
  // bytes go after what the file holds. An empty or null buffer only creates
  // the directories. A path that would leave the base directory (absolute,
  // or with a "." or ".." part) is refused with a line on the error stream.
  void writeFile(const std::string& relativePath, bool append, std::shared_ptr<const RecordExportBuffer> buffer);
  // 20 or more writes pending.
  bool full();

  const std::string& baseDir() const { return base_; }
  int pendingWrites();
  // Files closed after all their writes went out whole.
  std::int64_t filesWritten() const { return written_; }
  // Refused paths, files that could not be opened and failed writes; each
  // also wrote a line to the error stream.
  std::int64_t failures() const { return failures_; }
  // An exporter that writes its file itself (a video, written as it is
  // encoded) reports the outcome here, so the run counts it with the rest.
  void countWritten() { ++written_; }
  void reportFailure(const std::string& message) { fail(message); }
  // Writes completed so far: an exporter that found the target full goes on
  // as soon as one lands, not at its next tick.
  Future_<std::int64_t> writesCompleted() const { return completed_; }

 private:
  std::shared_ptr<RecordExportFile> openFile(const std::string& path, bool append);
  void onWritten(const std::shared_ptr<RecordExportFile>& file, bool ok);
  void fail(const std::string& message);
  void prune();

  std::string base_;
  std::string lastDir_;  // the directory made last, not made again for every file
  // Files with writes in flight, by full path; a file goes (and is closed)
  // when its last write completes, so long runs hold few descriptors.
  std::map<std::string, std::shared_ptr<RecordExportFile>> files_;
  std::vector<Future_<bool>> pending_;
  std::int64_t written_ = 0;
  std::int64_t failures_ = 0;
  ValueFuture_<std::int64_t> completed_ = makeValueFuture<std::int64_t>(0);
};
