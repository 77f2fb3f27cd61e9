#pragma once
// One block transfer of the file I/O worker: whole blocks straight from or
// into the client's buffer, the last partial block through a bounce block.
// Files opened with O_DIRECT get page-aligned memory (client buffers that are
// not aligned pass through a staging copy); a file system that refuses direct
// transfers at an offset or size gets ordinary ones on the same descriptor.

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/image/plane_memory.h"

struct TransferResult {
  bool success = false;
  std::int32_t transferred = 0;
};

// Scratch memory of one worker thread; not shared.
class BlockTransfer {
 public:
  TransferResult read(int fd, std::uint64_t offset, std::uint8_t* buffer, std::int32_t length, std::int32_t block);
  TransferResult write(int fd, std::uint64_t offset, const std::uint8_t* buffer, std::int32_t length,
                       std::int32_t block);

  // One transfer of a run of requests that follow each other in the file
  // (each starts at the block after the previous one's last): one system
  // call, one request to the disk. True when every part moved whole, its
  // result then being what read() or write() gives; false when the run is
  // not one the disk can take in one go (a buffer that is not page aligned
  // for a direct file), a read run reaches past the end of the file, or the
  // transfer failed: the parts are then moved one by one instead.
  struct RunPart {
    std::uint8_t* buffer = nullptr;
    std::int32_t length = 0;
  };
  bool readRun(int fd, std::uint64_t offset, const RunPart* parts, std::size_t count, std::int32_t block,
               TransferResult* results) {
    return moveRun(false, fd, offset, parts, count, block, results);
  }
  bool writeRun(int fd, std::uint64_t offset, const RunPart* parts, std::size_t count, std::int32_t block,
                TransferResult* results) {
    return moveRun(true, fd, offset, parts, count, block, results);
  }

 private:
  // Bytes moved (short only at the end of a file on reads), or -1.
  long long move(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes);
  std::uint8_t* scratch(PlaneBlock& block, std::size_t& capacity, std::size_t bytes);
  bool moveRun(bool write, int fd, std::uint64_t offset, const RunPart* parts, std::size_t count, std::int32_t block,
               TransferResult* results);

  PlaneBlock bounce_;
  std::size_t bounceSize_ = 0;
  PlaneBlock staging_;
  std::size_t stagingSize_ = 0;
  PlaneBlock runBounce_;  // one bounce block per part of a run
  std::size_t runBounceSize_ = 0;
  std::vector<iovec> iov_;
};

// Writes `bytes` at `offset` synchronously with the same direct-or-ordinary
// rule; true when all were written.
bool writeAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t bytes);
