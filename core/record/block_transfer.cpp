#include "core/record/block_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

bool isDirect(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_DIRECT);
}

// The file system refused a direct transfer (alignment it cannot serve):
// from now on this descriptor uses the page cache.
void dropDirect(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_DIRECT);
}

long long plainMove(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes) {
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t n = write ? ::pwrite(fd, buffer + done, bytes - done, off_t(offset + done))
                            : ::pread(fd, buffer + done, bytes - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;  // end of file (reads)
    done += std::size_t(n);
  }
  return static_cast<long long>(done);
}

// Direct where the file system takes it, ordinary where it refuses.
long long moveAt(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes) {
  long long n = plainMove(write, fd, offset, buffer, bytes);
  if (n < 0 && errno == EINVAL && isDirect(fd)) {
    dropDirect(fd);
    n = plainMove(write, fd, offset, buffer, bytes);
  }
  return n;
}

bool aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % kPlaneAlignment == 0; }

// The client's whole blocks and the bounce block in one system call: one
// request to the disk per frame instead of two. Bytes moved or -1; callers
// fall back to separate transfers on anything short of complete.
long long moveBoth(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t whole,
                   std::uint8_t* bounce, std::size_t block) {
  iovec iov[2] = {{buffer, whole}, {bounce, block}};
  ssize_t n;
  do {
    n = write ? ::pwritev(fd, iov, 2, off_t(offset)) : ::preadv(fd, iov, 2, off_t(offset));
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace

std::uint8_t* BlockTransfer::scratch(PlaneBlock& block, std::size_t& capacity, std::size_t bytes) {
  if (capacity < bytes) {
    block.reset(allocatePlane(bytes));
    capacity = bytes;
  }
  return block.get();
}

long long BlockTransfer::move(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes) {
  if (bytes == 0) return 0;
  if (aligned(buffer) || !isDirect(fd)) return moveAt(write, fd, offset, buffer, bytes);
  std::uint8_t* stage = scratch(staging_, stagingSize_, bytes);
  if (write) std::memcpy(stage, buffer, bytes);
  const long long n = moveAt(write, fd, offset, stage, bytes);
  if (!write && n > 0) std::memcpy(buffer, stage, std::size_t(n));
  return n;
}

TransferResult BlockTransfer::read(int fd, std::uint64_t offset, std::uint8_t* buffer, std::int32_t length,
                                   std::int32_t block) {
  TransferResult r;
  if (length < 0 || block <= 0) return r;
  const std::int32_t whole = length / block * block;
  const std::int32_t rest = length - whole;
  if (whole > 0 && rest > 0 && (aligned(buffer) || !isDirect(fd))) {
    std::uint8_t* b = scratch(bounce_, bounceSize_, std::size_t(block));
    const long long n = moveBoth(false, fd, offset, buffer, std::size_t(whole), b, std::size_t(block));
    if (n >= 0) {
      // A file that ends early leaves the rest of the client's buffer as it was.
      const long long tail = std::min<long long>(rest, n - whole);
      if (tail > 0) std::memcpy(buffer + whole, b, std::size_t(tail));
      r.success = true;
      r.transferred = std::int32_t(n);
      return r;
    }
  }
  const long long n = move(false, fd, offset, buffer, std::size_t(whole));
  if (n < 0) return r;
  r.transferred = std::int32_t(n);
  if (rest > 0) {
    std::uint8_t* b = scratch(bounce_, bounceSize_, std::size_t(block));
    const long long m = moveAt(false, fd, offset + std::uint64_t(whole), b, std::size_t(block));
    if (m < 0) return r;
    std::memcpy(buffer + whole, b, std::size_t(m < rest ? m : rest));
    r.transferred += std::int32_t(m);
  }
  r.success = true;
  return r;
}

bool BlockTransfer::moveRun(bool write, int fd, std::uint64_t offset, const RunPart* parts, std::size_t count,
                            std::int32_t block, TransferResult* results) {
  if (count == 0 || block <= 0) return false;
  const bool direct = isDirect(fd);
  std::size_t bounces = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (parts[i].length < 0 || (direct && !aligned(parts[i].buffer))) return false;
    if (parts[i].length % block != 0) ++bounces;
  }
  std::uint8_t* bounce = scratch(runBounce_, runBounceSize_, bounces * std::size_t(block));
  iov_.clear();
  long long expected = 0;
  for (std::size_t i = 0, b = 0; i < count; ++i) {
    const std::int32_t whole = parts[i].length / block * block;
    const std::int32_t rest = parts[i].length - whole;
    if (whole > 0) iov_.push_back({parts[i].buffer, std::size_t(whole)});
    if (rest > 0) {
      std::uint8_t* tail = bounce + std::size_t(block) * b++;
      if (write) {
        // As in write(): zeros after the tail keep stale pixels out of the file.
        std::memcpy(tail, parts[i].buffer + whole, std::size_t(rest));
        std::memset(tail + rest, 0, std::size_t(block - rest));
      }
      iov_.push_back({tail, std::size_t(block)});
    }
    results[i].transferred = whole + (rest > 0 ? block : 0);
    expected += results[i].transferred;
  }
  if (iov_.empty() || iov_.size() > std::size_t(IOV_MAX)) return false;
  // A direct read that meets the end of the file zeroes the rest of the
  // buffers; single reads leave a client's memory past the end as it was.
  struct stat st;
  if (!write && (::fstat(fd, &st) != 0 || offset + std::uint64_t(expected) > std::uint64_t(st.st_size))) return false;
  ssize_t n;
  do {
    n = write ? ::pwritev(fd, iov_.data(), int(iov_.size()), off_t(offset))
              : ::preadv(fd, iov_.data(), int(iov_.size()), off_t(offset));
  } while (n < 0 && errno == EINTR);
  // A write that fell short is done again part by part: the same bytes at
  // the same places.
  if (n != expected) return false;
  for (std::size_t i = 0, b = 0; i < count; ++i) {
    const std::int32_t whole = parts[i].length / block * block;
    if (parts[i].length > whole && !write)
      std::memcpy(parts[i].buffer + whole, bounce + std::size_t(block) * b, std::size_t(parts[i].length - whole));
    if (parts[i].length > whole) ++b;
    results[i].success = true;
  }
  return true;
}

TransferResult BlockTransfer::write(int fd, std::uint64_t offset, const std::uint8_t* buffer, std::int32_t length,
                                    std::int32_t block) {
  TransferResult r;
  if (length < 0 || block <= 0) return r;
  const std::int32_t whole = length / block * block;
  const std::int32_t rest = length - whole;
  std::uint8_t* b = nullptr;
  if (rest > 0) {
    b = scratch(bounce_, bounceSize_, std::size_t(block));
    std::memcpy(b, buffer + whole, std::size_t(rest));
    // The tail of the block has no meaning; zeros keep stale pixels of other
    // frames out of the file.
    std::memset(b + rest, 0, std::size_t(block - rest));
  }
  // Writes never modify the client's memory; the casts only share the read
  // and write paths.
  auto* data = const_cast<std::uint8_t*>(buffer);
  if (whole > 0 && rest > 0 && (aligned(buffer) || !isDirect(fd)) &&
      moveBoth(true, fd, offset, data, std::size_t(whole), b, std::size_t(block)) == whole + block) {
    r.success = true;
    r.transferred = whole + block;
    return r;
  }
  const long long n = move(true, fd, offset, data, std::size_t(whole));
  if (n < whole) return r;
  r.transferred = std::int32_t(n);
  if (rest > 0) {
    const long long m = moveAt(true, fd, offset + std::uint64_t(whole), b, std::size_t(block));
    if (m < block) return r;
    r.transferred += std::int32_t(m);
  }
  r.success = true;
  return r;
}

bool writeAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t bytes) {
  const std::size_t rounded = (bytes + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment;
  PlaneBlock b(allocatePlane(rounded));
  std::memcpy(b.get(), data, bytes);
  return moveAt(true, fd, offset, b.get(), bytes) == static_cast<long long>(bytes);
}
