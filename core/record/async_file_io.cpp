/*
 * Queues block reads and writes per file descriptor and runs them on one lazily started worker
 * thread. submit files a request under the file's queue and lists the file in ready_ unless it is
 * already ready or busy. The worker takes one ready file at a time, merges contiguous requests
 * behind the head into a run, and transfers it with the lock released. Finished requests collect
 * in completed_; a single posted main-thread delivery then invokes their completions, skipping
 * cancelled ones.
 */
#include "core/record/async_file_io.h"

#include <algorithm>

#include "core/async/main_wake.h"
#include "core/async/thread_name.h"
#include "core/record/block_transfer.h"

namespace {
// The bytes a transfer of `length` covers on the disk: whole blocks.
std::int64_t roundUp(std::int32_t length, std::int32_t block) {
  // Bytes the request covers on disk, padded to whole blocks: length 1000, block 512 gives
  // (1000+511)/512*512 = 1024; a non-positive length or block gives 0.
  return block > 0 && length > 0 ? (std::int64_t(length) + block - 1) / block * block : 0;
}
}  // namespace

AsyncFileIO& AsyncFileIO::instance() {
  // A function-local static, so its construction is thread-safe and its destruction happens at
  // exit.
  static AsyncFileIO service;
  return service;
}

AsyncFileIO::AsyncFileIO() = default;

AsyncFileIO::~AsyncFileIO() {
  {
    MutexLocker lock(mutex_);
    // The worker drains every ready file before it sees stop_, so queued transfers still finish;
    // join then waits for them.
    stop_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

int AsyncFileIO::submitRead(FileHandle file, std::uint64_t offset, std::uint8_t* buffer, std::int32_t length,
                            std::int32_t block, std::unique_ptr<FileCompletion> completion) {
  auto r = std::make_unique<Request>();
  r->file = file;
  r->offset = offset;
  r->buffer = buffer;
  r->length = length;
  r->block = block;
  r->completion = std::move(completion);
  return submit(std::move(r));
}

int AsyncFileIO::submitWrite(FileHandle file, std::uint64_t offset, const std::uint8_t* buffer,
                             std::int32_t length, std::int32_t block, std::unique_ptr<FileCompletion> completion,
                             std::shared_ptr<const void> keep) {
  auto r = std::make_unique<Request>();
  r->file = file;
  r->write = true;
  r->offset = offset;
  // Writes only read the buffer.
  r->buffer = const_cast<std::uint8_t*>(buffer);
  r->length = length;
  r->block = block;
  r->completion = std::move(completion);
  r->keep = std::move(keep);
  return submit(std::move(r));
}

int AsyncFileIO::submit(std::unique_ptr<Request> r) {
  MutexLocker lock(mutex_);
  const FileHandle file = r->file;
  const bool busy = std::find(busy_.begin(), busy_.end(), file) != busy_.end();
  // A busy file is not listed again here, because the worker re-lists it after its current run;
  // this keeps one run per file in flight and preserves order.
  if (!busy && std::find(ready_.begin(), ready_.end(), file) == ready_.end()) ready_.push_back(file);
  const int id = nextId_++;
  r->id = id;
  queues_[file].push_back(std::move(r));
  wake_.notify_one();
  // Started on the first submission, under the lock, so only one worker is ever created.
  if (!workerStarted_) {
    workerStarted_ = true;
    worker_ = std::thread([this] {
      nameCurrentThread("file-io");
      workerLoop();
    });
  }
  return id;
}

void AsyncFileIO::workerLoop() {
  BlockTransfer transfer;
  MutexLocker lock(mutex_);
  while (true) {
    // Holding is ignored once stopping, so a held service still drains at exit.
    if (ready_.empty() || (held_ && !stop_)) {
      // Queued transfers finish before the worker stops, so pixels handed to
      // the service reach the disk even when the program ends.
      if (stop_) return;
      wake_.wait(lock);
      continue;
    }
    const FileHandle file = ready_.front();
    ready_.pop_front();
    busy_.push_back(file);
    auto q = queues_.find(file);
    // Reached when a file re-listed after its last run has no queue left; it is dropped from
    // ready_ instead of waiting.
    if (q == queues_.end()) {
      busy_.erase(std::find(busy_.begin(), busy_.end(), file));
      continue;
    }
    std::vector<std::unique_ptr<Request>> run;
    run.push_back(std::move(q->second.front()));
    q->second.pop_front();
    // A cancelled head is not transferred but still goes to completed_, where delivery removes its
    // cancelled_ entry.
    const bool cancelled = cancelled_.count({file, run.front()->id}) != 0;
    if (!cancelled) takeRun(q->second, run);
    if (q->second.empty()) queues_.erase(q);
    // Transfers run without the lock, so submissions and cancels are not blocked by the disk.
    lock.unlock();
    if (!cancelled) transferRun(transfer, run);
    // Releases write buffers held by `keep` before the completion is delivered.
    for (auto& r : run) r->keep.reset();
    lock.lock();
    busy_.erase(std::find(busy_.begin(), busy_.end(), file));
    // Re-listed even when its queue is now empty; the lookup above discards it then.
    ready_.push_back(file);
    for (auto& r : run) completed_.push_back(std::move(r));
    // At most one delivery is pending; deliverCompletions clears the flag before running
    // completions, so later results post a new one.
    if (!deliveryPosted_) {
      deliveryPosted_ = true;
      postToMain([] { ::deliverCompletions(); });
    }
  }
}

void AsyncFileIO::transferRun(BlockTransfer& transfer, std::vector<std::unique_ptr<Request>>& run) {
  if (run.size() > 1) {
    std::vector<BlockTransfer::RunPart> parts;
    for (const auto& r : run) parts.push_back({r->buffer, r->length});
    std::vector<TransferResult> results(run.size());
    const Request& first = *run.front();
    // readRun/writeRun returning false means nothing was recorded; every request is then
    // transferred on its own below.
    if (first.write ? transfer.writeRun(first.file, first.offset, parts.data(), parts.size(), first.block, results.data())
                    : transfer.readRun(first.file, first.offset, parts.data(), parts.size(), first.block, results.data())) {
      for (std::size_t i = 0; i < run.size(); ++i) {
        run[i]->success = results[i].success;
        run[i]->transferred = results[i].transferred;
      }
      return;
    }
  }
  for (auto& r : run) {
    const TransferResult t = r->write ? transfer.write(r->file, r->offset, r->buffer, r->length, r->block)
                                      : transfer.read(r->file, r->offset, r->buffer, r->length, r->block);
    r->success = t.success;
    r->transferred = t.transferred;
  }
}

void AsyncFileIO::takeRun(std::deque<std::unique_ptr<Request>>& queue, std::vector<std::unique_ptr<Request>>& run) {
  std::int64_t bytes = run.front()->length;
  while (!queue.empty() && run.size() < kMaxRun) {
    const Request& last = *run.back();
    const Request& next = *queue.front();
    // The next request must start where this one's rounded blocks end: offset 4096, length 1000,
    // block 512 gives 5120. The byte cap counts unrounded lengths.
    const std::uint64_t end = last.offset + std::uint64_t(roundUp(last.length, last.block));
    if (next.write != last.write || next.block != last.block || next.offset != end || next.length < 0 ||
        bytes + next.length > kMaxRunBytes || cancelled_.count({next.file, next.id}) != 0)
      break;
    bytes += next.length;
    run.push_back(std::move(queue.front()));
    queue.pop_front();
  }
}

void AsyncFileIO::hold(bool on) {
  {
    MutexLocker lock(mutex_);
    held_ = on;
  }
  wake_.notify_all();
}

void AsyncFileIO::cancel(FileHandle file, int id) { cancel(file, std::vector<int>{id}); }

void AsyncFileIO::cancel(FileHandle file, const std::vector<int>& ids) {
  MutexLocker lock(mutex_);
  for (int id : ids) cancelled_.insert({file, id});
}

void AsyncFileIO::deliverCompletions() {
  std::vector<std::unique_ptr<Request>> done;
  {
    MutexLocker lock(mutex_);
    // Swapped out under the lock; completions run without it, so they may submit or cancel again.
    done.swap(completed_);
    deliveryPosted_ = false;
  }
  for (auto& r : done) {
    {
      MutexLocker lock(mutex_);
      // The lock is taken again for each request, so a cancel issued by an earlier completion in
      // this batch still suppresses a later one.
      auto c = cancelled_.find({r->file, r->id});
      if (c != cancelled_.end()) {
        cancelled_.erase(c);
        continue;
      }
    }
    if (r->completion) r->completion->invoke(r->id, r->success, r->transferred);
  }
}

// The function posted by the worker to the main thread.
void deliverCompletions() { AsyncFileIO::instance().deliverCompletions(); }
