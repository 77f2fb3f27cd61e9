#pragma once
// Process-wide asynchronous block file I/O. Clients queue reads and writes
// against an open file descriptor; one worker thread transfers them, one
// request per file at a time and in submission order per file; completions
// run on whichever thread calls deliverCompletions; finished requests post
// a delivery to the main thread (postToMain), so they reach it at once.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "core/async/dispatch.h"
#include "core/async/mutex.h"

using FileHandle = int;  // a POSIX file descriptor
class BlockTransfer;

// (id, success, bytes transferred).
using FileCompletion = Dispatch3<void, int, bool, int>;

class AsyncFileIO {
 public:
  // Reads, or writes, queued back to back on one file (frames in order) go
  // to the disk together, up to this many and this many bytes: a worker that
  // waited for the processor or the disk catches up in one system call.
  static constexpr std::size_t kMaxRun = 16;
  static constexpr std::int64_t kMaxRunBytes = std::int64_t(32) << 20;

  // Created on first use; its destructor (at exit) finishes the transfers
  // still queued, then stops and joins the worker. Completions not yet
  // delivered by then are dropped uncalled.
  static AsyncFileIO& instance();

  AsyncFileIO();
  ~AsyncFileIO();
  AsyncFileIO(const AsyncFileIO&) = delete;
  AsyncFileIO& operator=(const AsyncFileIO&) = delete;

  // Any thread. `buffer` must stay valid until the completion is delivered or
  // dropped (completion objects usually own what owns the buffer). `block` is
  // a power of two; every transfer moves whole blocks from `offset` on, the
  // last partial one through a bounce block. Returns the request id (from 1).
  int submitRead(FileHandle file, std::uint64_t offset, std::uint8_t* buffer, std::int32_t length,
                 std::int32_t block, std::unique_ptr<FileCompletion> completion);
  // `keep`, when given, owns the buffer of a write instead of the
  // completion: the worker lets go of it as soon as the bytes are written,
  // so the memory returns without waiting for the completion's delivery.
  int submitWrite(FileHandle file, std::uint64_t offset, const std::uint8_t* buffer, std::int32_t length,
                  std::int32_t block, std::unique_ptr<FileCompletion> completion,
                  std::shared_ptr<const void> keep = nullptr);
  // Any thread: the completions of these requests are never called; queued
  // ones are not transferred.
  void cancel(FileHandle file, int id);
  void cancel(FileHandle file, const std::vector<int>& ids);
  // Runs the completions of finished, uncancelled requests on the calling
  // thread, never under the service's lock.
  void deliverCompletions();

  // Holds the worker before its next transfer while set: a disk that does not
  // keep up, on demand (back-pressure tests and benchmarks).
  void hold(bool on);

 private:
  struct Request {
    FileHandle file = -1;
    int id = 0;
    bool write = false;
    std::uint64_t offset = 0;
    std::uint8_t* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t block = 1;
    std::unique_ptr<FileCompletion> completion;
    std::shared_ptr<const void> keep;
    bool success = false;
    std::int32_t transferred = 0;
  };

  int submit(std::unique_ptr<Request> r);
  void workerLoop();
  // Transfers a request, or a run of reads or writes in one go where the
  // disk takes it (one by one otherwise). Worker thread, without the lock.
  static void transferRun(BlockTransfer& transfer, std::vector<std::unique_ptr<Request>>& run);
  // Moves the requests of the same kind that continue the run's first on its
  // file, queued right behind it and not cancelled, from `queue` to `run`.
  void takeRun(std::deque<std::unique_ptr<Request>>& queue, std::vector<std::unique_ptr<Request>>& run)
      LUMARO_REQUIRES(mutex_);

  Mutex mutex_;
  ConditionVariable wake_;
  std::map<FileHandle, std::deque<std::unique_ptr<Request>>> queues_ LUMARO_GUARDED_BY(mutex_);
  std::deque<FileHandle> ready_ LUMARO_GUARDED_BY(mutex_);
  std::vector<FileHandle> busy_ LUMARO_GUARDED_BY(mutex_);
  std::set<std::pair<FileHandle, int>> cancelled_ LUMARO_GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<Request>> completed_ LUMARO_GUARDED_BY(mutex_);
  // A delivery is posted to the main thread and has not yet run.
  bool deliveryPosted_ LUMARO_GUARDED_BY(mutex_) = false;
  int nextId_ LUMARO_GUARDED_BY(mutex_) = 1;
  bool workerStarted_ LUMARO_GUARDED_BY(mutex_) = false;
  bool stop_ LUMARO_GUARDED_BY(mutex_) = false;
  bool held_ LUMARO_GUARDED_BY(mutex_) = false;
  std::thread worker_ LUMARO_GUARDED_BY(mutex_);
};

// The same operations on the process-wide service, with a callable completion.
template <class F>
int submitRead(FileHandle file, std::uint64_t offset, std::uint8_t* buffer, std::int32_t length,
               std::int32_t block, F completion) {
  return AsyncFileIO::instance().submitRead(
      file, offset, buffer, length, block,
      std::make_unique<Dispatch3_<void, int, bool, int, F>>(std::move(completion)));
}
template <class F>
int submitWrite(FileHandle file, std::uint64_t offset, const std::uint8_t* buffer, std::int32_t length,
                std::int32_t block, F completion, std::shared_ptr<const void> keep = nullptr) {
  return AsyncFileIO::instance().submitWrite(
      file, offset, buffer, length, block,
      std::make_unique<Dispatch3_<void, int, bool, int, F>>(std::move(completion)), std::move(keep));
}
void deliverCompletions();
