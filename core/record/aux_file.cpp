#include "core/record/aux_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <thread>

#include "core/record/block_transfer.h"

const std::uint8_t kAuxMagic[16] = {0x27, 0xE1, 0x95, 0x7C, 0x40, 0x54, 0x65, 0x9C,
                                    0xA8, 0x67, 0x46, 0xE0, 0xAE, 0x62, 0x56, 0x48};

namespace {

int openFile(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_DIRECT | O_CLOEXEC, 0644);
  // tmpfs and some others refuse O_DIRECT: the same file through the cache.
  if (fd < 0 && errno == EINVAL) fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  return fd;
}

}  // namespace

AuxFileRecord openAuxFile(const std::string& path, const UID& trackUid, bool create) {
  AuxFileRecord aux;
  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  aux.fd = openFile(path, O_RDWR | (create ? O_CREAT : 0));
  // A take on read-only media still plays.
  if (aux.fd < 0 && existed && (errno == EACCES || errno == EROFS)) aux.fd = openFile(path, O_RDONLY);
  std::cerr << "record open file " << path << " -> " << aux.fd << ", thread " << std::this_thread::get_id()
            << std::endl;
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
