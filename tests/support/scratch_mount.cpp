/*
 * Mounts a tmpfs of a given size under the test HOME, only when the process runs as root;
 * mounted() tells the test whether it may go on. fill writes a ballast file until writes fail,
 * then truncates it to give back `leave` bytes; unfill deletes it, and freeBytes reports what is
 * left.
 */
#include "tests/support/scratch_mount.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace {
const char kBallast[] = "/.ballast";
}

ScratchMount::ScratchMount(std::uint64_t bytes) : path_(testHome() + "/scratch") {
  std::filesystem::create_directories(path_);
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  // The && skips the mount call entirely when not root.
  mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

ScratchMount::~ScratchMount() {
  // MNT_DETACH unmounts even while files in it are still open.
  if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  std::error_code ec;
  // The error code keeps a failed remove from throwing in the destructor.
  std::filesystem::remove(path_, ec);
}

bool ScratchMount::setReadOnly(bool readOnly) {
  const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
  return mounted_ && ::mount("tmpfs", path_.c_str(), "tmpfs", flags, nullptr) == 0;
}

void ScratchMount::fill(std::uint64_t leave) {
  const int fd = ::open((path_ + kBallast).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // Writes 64 KiB blocks until one is refused, then halves: 32768, 16384, down to 1; size 1 halved
  // is 0 and ends the loop.
  const std::vector<char> block(65536, 0);
  // Whole blocks, then the last bytes one by one: not a byte is left.
  for (std::size_t size = block.size(); size > 0; size /= 2)
    while (::write(fd, block.data(), size) == ssize_t(size)) {
    }
  if (leave > 0) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    // With `leave` larger than the ballast, the file is truncated to 0 instead of a negative size.
    if (::ftruncate(fd, end > off_t(leave) ? end - off_t(leave) : 0) != 0) {
      // Left full; the test sees it in freeBytes.
    }
  }
  ::close(fd);
}

void ScratchMount::unfill() { ::unlink((path_ + kBallast).c_str()); }

std::int64_t ScratchMount::freeBytes() const {
  struct statvfs s;
  if (::statvfs(path_.c_str(), &s) != 0) return -1;
  // f_bavail counts blocks free to unprivileged users; -1 above means statvfs failed.
  return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}
