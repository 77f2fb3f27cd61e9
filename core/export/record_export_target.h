#pragma once
// Where an export run writes: files below one base directory, written
// through the asynchronous file I/O service with block size 1 (ordinary
// files). Main thread only; write completions arrive through
// deliverCompletions (the main tick delivers them).
//
// Every file is written under a temporary name in its own directory and
// renamed into place once all its bytes are out, so an output file is
// either complete or absent: a cancelled run, a failed write or a full disk
// never leaves half an image behind. The temporaries a killed run left in a
// directory this target writes are removed when it first writes there
// (export_temporary.h). The first write that fails stops the
// target (later writes are refused) and names its reason.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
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
  const RecordExportBuffer* buffer() const { return buffer_.get(); }
  void finish(bool ok);

 private:
  std::shared_ptr<const RecordExportBuffer> buffer_;
  bool ok_ = false;
};

// One file being written: its temporary name, descriptor and next offset.
struct RecordExportFile {
  std::string path;       // where it goes once complete
  std::string temporary;  // where it is written until then
  int fd = -1;
  std::uint64_t next = 0;
  int pending = 0;         // writes submitted and not yet completed
  bool truncate = false;   // rewritten while writes were pending: cut to `next` after the last
  bool ok = true;          // every write so far went out whole
  bool appending = false;  // appended to: complete only when the run is (finish)
};

class RecordExportTarget {
 public:
  static constexpr int kMaxPendingWrites = 20;
  // The bytes a run may hold in memory: frames read, frames waiting for
  // encoders and being encoded, files waiting to be written. A frame larger
  // than this still goes through, alone.
  static constexpr std::int64_t kDefaultMemoryBudget = std::int64_t(1) << 30;

  explicit RecordExportTarget(std::string baseDir);
  // Waits, delivering file completions meanwhile, until every write has
  // completed; files appended to and not finished are removed (the run that
  // wrote them was cancelled).
  ~RecordExportTarget();
  RecordExportTarget(const RecordExportTarget&) = delete;
  RecordExportTarget& operator=(const RecordExportTarget&) = delete;

  // Makes the base directory and proves that a file can be written there
  // (made, written, removed); false with the reason (errno text) otherwise.
  bool checkOutputDir(std::string& why);

  // Writes `buffer` to base + "/" + relativePath, creating the directories
  // first. Without `append` the file is created or replaced, with it the
  // bytes go after what the file holds (a file appended to appears when the
  // run finishes). An empty or null buffer only creates the directories. A
  // path that would leave the base directory (absolute, or with a "." or
  // ".." part) is refused with a line on the error stream. After a failure
  // nothing more is written.
  void writeFile(const std::string& relativePath, bool append, std::shared_ptr<const RecordExportBuffer> buffer);
  // Makes `dir` and its parents (false, with ": " + the errno text when
  // known, if it cannot be) and, the first time, removes the temporaries a
  // killed run left in it. For exporters that write their files themselves.
  bool makeDirectory(const std::string& dir, std::string& why);
  // 20 or more writes pending.
  bool full();
  // The run is complete: files appended to go into place once their writes
  // are done.
  void finish();

  const std::string& baseDir() const { return base_; }
  int pendingWrites();
  // Bytes of the files handed in and not yet written.
  std::int64_t bytesPending();
  // The run's memory budget (kDefaultMemoryBudget unless set).
  std::int64_t memoryBudget() const { return budget_; }
  void setMemoryBudget(std::int64_t bytes) { budget_ = bytes; }
  // Files put into place with all their bytes.
  std::int64_t filesWritten() const { return written_; }
  // Refused paths, files that could not be made and failed writes; the first
  // also wrote a line to the error stream.
  std::int64_t failures() const { return failures_; }
  // An exporter that writes its file itself (a video, written as it is
  // encoded) reports the outcome here, so the run counts it with the rest.
  void countWritten() { ++written_; }
  void reportFailure(const std::string& message) { fail(message); }
  // Writes completed so far: an exporter that found the target full goes on
  // as soon as one lands, not at its next tick.
  Future_<std::int64_t> writesCompleted() const { return completed_; }
  bool failed() const { return failures_ > 0; }
  // "failed to write PATH: reason" of the first failure; empty before one.
  const std::string& firstFailure() const { return firstFailure_; }

 private:
  std::shared_ptr<RecordExportFile> openFile(const std::string& path, bool append);
  void onWritten(const std::shared_ptr<RecordExportFile>& file, bool ok, const std::string& why);
  // Renames a file whose writes are all done into place (or removes it).
  void seal(const std::shared_ptr<RecordExportFile>& file);
  void fail(const std::string& message);
  void prune();

  std::string base_;
  std::string lastDir_;  // the directory made last, not made again for every file
  std::set<std::string> cleaned_;  // directories cleared of stale temporaries
  // Files not yet in place, by final path; a file goes (and is closed) when
  // it is sealed, so long runs hold few descriptors.
  std::map<std::string, std::shared_ptr<RecordExportFile>> files_;
  std::vector<Future_<bool>> pending_;
  std::int64_t written_ = 0;
  std::int64_t failures_ = 0;
  ValueFuture_<std::int64_t> completed_ = makeValueFuture<std::int64_t>(0);
  std::string firstFailure_;
  bool finished_ = false;
  std::int64_t budget_ = kDefaultMemoryBudget;
};
