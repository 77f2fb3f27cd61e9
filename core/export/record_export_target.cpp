#include "core/export/record_export_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/export/export_log.h"
#include "core/export/export_paths.h"
#include "core/export/export_temporary.h"
#include "core/record/async_file_io.h"
#include "core/record/file_system.h"

namespace {

// How often the destructor looks again while writes are in flight.
constexpr auto kDrainCheck = std::chrono::milliseconds(10);

std::string errnoText(int error) { return std::strerror(error); }

// Writes every byte at `offset`; 0 or the errno of the failure.
int writeAll(int fd, const std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, off_t(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    data += n;
    size -= std::size_t(n);
    offset += std::uint64_t(n);
  }
  return 0;
}

// Copies what `path` holds (if anything) into `fd`; 0 or an errno.
int copyExisting(const std::string& path, int fd, std::uint64_t& size) {
  size = 0;
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return errno == ENOENT ? 0 : errno;
  std::uint8_t buffer[65536];
  int error = 0;
  while (true) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    error = writeAll(fd, buffer, std::size_t(n), size);
    if (error) break;
    size += std::uint64_t(n);
  }
  ::close(in);
  return error;
}

}  // namespace

void RecordExportWriteImpl::finish(bool ok) {
  ok_ = ok;
  ready_ = true;
  buffer_.reset();
  notifyListeners(this);
}

RecordExportTarget::RecordExportTarget(std::string baseDir) : base_(std::move(baseDir)) {}

RecordExportTarget::~RecordExportTarget() {
  // Completions arrive only through deliverCompletions; waiting without
  // delivering them would wait forever.
  while (true) {
    deliverCompletions();
    if (pendingWrites() == 0) break;
    std::this_thread::sleep_for(kDrainCheck);
  }
  // What is left was appended to by a run that did not finish.
  for (auto& entry : files_) {
    entry.second->ok = false;
    entry.second->appending = false;
  }
  const auto left = files_;
  for (auto& entry : left) seal(entry.second);
}

bool RecordExportTarget::checkOutputDir(std::string& why) {
  errno = 0;
  if (!makeDirectories(base_)) {
    why = errno ? errnoText(errno) : "not a directory";
    return false;
  }
  std::string probe;
  const int fd = makeExportTemporary(base_ + "/.lumaro-export-check", probe);
  if (fd < 0) {
    why = errnoText(errno);
    return false;
  }
  // One byte needs a block: a full disk says so here, before any frame.
  const std::uint8_t byte = 0;
  const int error = writeAll(fd, &byte, 1, 0);
  ::close(fd);
  ::unlink(probe.c_str());
  if (error) why = errnoText(error);
  return error == 0;
}

bool RecordExportTarget::makeDirectory(const std::string& dir, std::string& why) {
  errno = 0;
  if (!makeDirectories(dir)) {
    why = errno ? ": " + errnoText(errno) : std::string();
    return false;
  }
  if (cleaned_.insert(dir).second) removeStaleExportTemporaries(dir);
  return true;
}

void RecordExportTarget::fail(const std::string& message) {
  if (failures_++ == 0) {
    firstFailure_ = message;
    LUMARO_WARNING(lcExport) << message;
  }
}

void RecordExportTarget::writeFile(const std::string& relativePath, bool append,
                                   std::shared_ptr<const RecordExportBuffer> buffer) {
  if (failed()) return;  // the run stops at its first failure
  if (!staysInside(relativePath)) {
    fail("export: refusing a path outside the output directory: " + relativePath);
    return;
  }
  const std::string path = base_ + "/" + relativePath;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (dir != lastDir_) {
    std::string why;
    if (!makeDirectory(dir, why)) {
      fail("failed to write " + path + ": cannot create " + dir + why);
      return;
    }
    lastDir_ = dir;
  }
  if (!buffer || buffer->size() <= 0) return;

  std::shared_ptr<RecordExportFile> file;
  auto it = files_.find(path);
  if (it != files_.end()) {
    file = it->second;
    if (!append) {
      // Replacing a file whose earlier writes are still queued: the new bytes
      // go through the same descriptor, so they land after the old ones, and
      // the file is cut to its new length once the last write is done.
      file->next = 0;
      file->truncate = true;
    }
  } else {
    file = openFile(path, append);
    if (!file) return;
    files_[path] = file;
  }
  file->appending = file->appending || append;

  auto* write = new RecordExportWriteImpl(buffer);
  Future_<bool> handle = Future_<bool>::adopt(write);
  const std::int32_t size = buffer->size();
  const std::uint64_t offset = file->next;
  FutureHandle keep = handle;
  submitWrite(file->fd, offset, buffer->data(), size, 1,
              [this, file, keep, size, offset](int, bool ok, int transferred) {
                auto* w = static_cast<RecordExportWriteImpl*>(keep.get());
                bool complete = ok && transferred == size;
                std::string why;
                if (!complete) {
                  // The worker keeps no errno: the write again, here, names
                  // the reason (and finishes the job if the cause has passed).
                  const int error = writeAll(file->fd, w->buffer()->data(), std::size_t(size), offset);
                  complete = error == 0;
                  if (error) why = errnoText(error);
                }
                onWritten(file, complete, why);
                w->finish(complete);
              });
  file->next += std::uint64_t(size);
  ++file->pending;
  pending_.push_back(std::move(handle));
}

std::shared_ptr<RecordExportFile> RecordExportTarget::openFile(const std::string& path, bool append) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    fail("failed to write " + path + ": " + errnoText(EISDIR));
    return nullptr;
  }
  auto file = std::make_shared<RecordExportFile>();
  file->path = path;
  file->fd = makeExportTemporary(path, file->temporary);
  if (file->fd < 0) {
    fail("failed to write " + path + ": " + errnoText(errno));
    return nullptr;
  }
  if (append) {
    // Appending to a file already in place: its bytes first, so that it is
    // replaced whole.
    const int error = copyExisting(path, file->fd, file->next);
    if (error) {
      ::close(file->fd);
      ::unlink(file->temporary.c_str());
      fail("failed to write " + path + ": " + errnoText(error));
      return nullptr;
    }
  }
  return file;
}

void RecordExportTarget::onWritten(const std::shared_ptr<RecordExportFile>& file, bool ok, const std::string& why) {
  --file->pending;
  if (!ok) {
    file->ok = false;
    fail("failed to write " + file->path + ": " + (why.empty() ? std::string("write failed") : why));
  }
  if (file->pending > 0 || (file->appending && !finished_ && file->ok)) return;
  seal(file);
}

void RecordExportTarget::seal(const std::shared_ptr<RecordExportFile>& file) {
  if (file->fd < 0) return;
  if (file->ok && file->truncate && ::ftruncate(file->fd, off_t(file->next)) != 0) {
    file->ok = false;
    fail("failed to write " + file->path + ": " + errnoText(errno));
  }
  ::close(file->fd);
  file->fd = -1;
  // rename replaces what stands at the path, a link included, without
  // following it.
  if (file->ok && ::rename(file->temporary.c_str(), file->path.c_str()) != 0) {
    file->ok = false;
    fail("failed to write " + file->path + ": " + errnoText(errno));
  }
  if (file->ok) {
    ++written_;
    LUMARO_DEBUG(lcExport) << "export: wrote " << file->path;
  } else {
    ::unlink(file->temporary.c_str());
  }
  auto it = files_.find(file->path);
  if (it != files_.end() && it->second == file) files_.erase(it);
}

void RecordExportTarget::finish() {
  finished_ = true;
  const auto open = files_;
  for (auto& entry : open)
    if (entry.second->pending == 0) seal(entry.second);
}

void RecordExportTarget::prune() {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Future_<bool>& w) { return w.isReady(); }),
                 pending_.end());
}

int RecordExportTarget::pendingWrites() {
  prune();
  return int(pending_.size());
}

std::int64_t RecordExportTarget::bytesPending() {
  prune();
  std::int64_t bytes = 0;
  for (const Future_<bool>& w : pending_)
    if (const RecordExportBuffer* b = static_cast<const RecordExportWriteImpl*>(w.get())->buffer()) bytes += b->size();
  return bytes;
}

bool RecordExportTarget::full() { return pendingWrites() >= kMaxPendingWrites; }
