#pragma once
// One block transfer of the file I/O worker: whole blocks straight from or
// into the client's buffer, the last partial block through a bounce block.
// Files opened with O_DIRECT get page-aligned memory (client buffers that are
// not aligned pass through a staging copy); a file system that refuses direct
// transfers at an offset or size gets ordinary ones on the same descriptor.

#include <cstdint>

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

 private:
  // Bytes moved (short only at the end of a file on reads), or -1.
  long long move(bool write, int fd, std::uint64_t offset, std::uint8_t* buffer, std::size_t bytes);
  std::uint8_t* scratch(PlaneBlock& block, std::size_t& capacity, std::size_t bytes);

  PlaneBlock bounce_;
  std::size_t bounceSize_ = 0;
  PlaneBlock staging_;
  std::size_t stagingSize_ = 0;
};

// Writes `bytes` at `offset` synchronously with the same direct-or-ordinary
// rule; true when all were written.
bool writeAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t bytes);
