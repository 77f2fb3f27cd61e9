#include "core/export/record_export_target.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <thread>

#include "core/export/export_paths.h"
#include "core/record/async_file_io.h"
#include "core/record/file_system.h"

namespace {
// How often the destructor looks again while writes are in flight.
constexpr auto kDrainCheck = std::chrono::milliseconds(10);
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
  for (auto& entry : files_)
    if (entry.second->fd >= 0) ::close(entry.second->fd);
}

void RecordExportTarget::fail(const std::string& message) {
  ++failures_;
  std::cerr << message << std::endl;
}

void RecordExportTarget::writeFile(const std::string& relativePath, bool append,
                                   std::shared_ptr<const RecordExportBuffer> buffer) {
  if (!staysInside(relativePath)) {
    fail("export: refusing a path outside the output directory: " + relativePath);
    return;
  }
  const std::string path = base_ + "/" + relativePath;
  const std::string dir = path.substr(0, path.rfind('/'));
  if (dir != lastDir_) {
    if (!makeDirectories(dir)) {
      fail("failed to write " + path + ": cannot create " + dir);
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

  auto* write = new RecordExportWriteImpl(buffer);
  Future_<bool> handle = Future_<bool>::adopt(write);
  const std::int32_t size = buffer->size();
  FutureHandle keep = handle;
  submitWrite(file->fd, file->next, buffer->data(), size, 1,
              [this, file, keep, size](int, bool ok, int transferred) {
                const bool complete = ok && transferred == size;
                onWritten(file, complete);
                static_cast<RecordExportWriteImpl*>(keep.get())->finish(complete);
                completed_.set(completed_.value() + 1);
              });
  file->next += std::uint64_t(size);
  ++file->pending;
  pending_.push_back(std::move(handle));
}

std::shared_ptr<RecordExportFile> RecordExportTarget::openFile(const std::string& path, bool append) {
  // Never through a link planted in the output directory.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? 0 : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    fail("failed to write " + path + ": " + std::strerror(errno));
    return nullptr;
  }
  auto file = std::make_shared<RecordExportFile>();
  file->path = path;
  file->fd = fd;
  if (append) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    file->next = end > 0 ? std::uint64_t(end) : 0;
  }
  return file;
}

void RecordExportTarget::onWritten(const std::shared_ptr<RecordExportFile>& file, bool ok) {
  --file->pending;
  if (!ok) {
    file->ok = false;
    fail("failed to write " + file->path);
  }
  if (file->pending > 0) return;
  if (file->truncate && ::ftruncate(file->fd, off_t(file->next)) != 0) {
    file->ok = false;
    fail("failed to write " + file->path + ": " + std::strerror(errno));
  }
  if (file->ok) ++written_;
  ::close(file->fd);
  file->fd = -1;
  auto it = files_.find(file->path);
  if (it != files_.end() && it->second == file) files_.erase(it);
}

void RecordExportTarget::prune() {
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [](const Future_<bool>& w) { return w.isReady(); }),
                 pending_.end());
}

int RecordExportTarget::pendingWrites() {
  prune();
  return int(pending_.size());
}

bool RecordExportTarget::full() { return pendingWrites() >= kMaxPendingWrites; }
