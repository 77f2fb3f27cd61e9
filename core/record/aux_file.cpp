#include "core/record/aux_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "core/record/block_transfer.h"
#include "core/record/file_system.h"
#include "core/record/record_log.h"

const std::uint8_t kAuxMagic[16] = {0x27, 0xE1, 0x95, 0x7C, 0x40, 0x54, 0x65, 0x9C,
                                    0xA8, 0x67, 0x46, 0xE0, 0xAE, 0x62, 0x56, 0x48};

namespace {

// Opened without blocking, and kept only when it is a regular file: a named
// pipe in place of a pixel file would stall every transfer on it.
int openFile(const std::string& path, int flags) {
  flags |= O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags | O_DIRECT, 0644);
  // tmpfs and some others refuse O_DIRECT: the same file through the cache.
  if (fd < 0 && errno == EINVAL) fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return fd;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

bool auxRangeInside(std::int64_t offset, std::int64_t size, std::int64_t fileSize) {
  return size >= 0 && offset >= std::int64_t(kAuxHeaderSize) && offset <= fileSize && size <= fileSize - offset;
}

std::string auxFileProblem(const std::string& path, const UID& trackUid) {
  const std::string type = fileTypeProblem(path);
  if (!type.empty()) return type;
  // Not through the direct-transfer descriptor: 32 bytes are no block.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat st;
  std::uint8_t header[32];
  // Checked again on this descriptor: the entry may have changed meanwhile.
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
  ::close(fd);
  if (read && std::memcmp(header, kAuxMagic, 16) == 0 && std::memcmp(header + 16, trackUid.bytes().data(), 16) == 0)
    return std::string();
  return "not this track's pixel file";
}

AuxFileRecord openAuxFile(const std::string& path, const UID& trackUid, bool create) {
  AuxFileRecord aux;
  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (!create) {
    const std::string problem = auxFileProblem(path, trackUid);
    if (!problem.empty()) {
      LUMARO_WARNING(lcRecord) << "record open file " << path << ": " << problem;
      return aux;
    }
  }
  // Readers never write (a take on read-only media plays).
  aux.fd = openFile(path, create ? O_RDWR | O_CREAT : O_RDONLY);
  LUMARO_INFO(lcRecord) << "record open file " << path << " -> " << aux.fd << ", thread "
                        << std::this_thread::get_id();
  if (aux.fd < 0) return aux;
  if (!existed) {
    std::uint8_t header[kAuxHeaderSize] = {};
    std::memcpy(header, kAuxMagic, 16);
    std::memcpy(header + 16, trackUid.bytes().data(), 16);
    writeAllAt(aux.fd, 0, header, sizeof header);
    aux.end = kAuxHeaderSize;
  }
  if (::fstat(aux.fd, &st) == 0) aux.end = std::uint64_t(st.st_size);
  return aux;
}

void closeAuxFile(AuxFileRecord& aux) {
  if (aux.fd >= 0) ::close(aux.fd);
  aux.fd = -1;
}
