/*
 * Makes a directory unwritable: root sets the immutable flag through ioctl, others drop write
 * permission; undone only if it succeeded.
 */
#include "tests/support/read_only_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyDirectory::ReadOnlyDirectory(std::string path) : path_(std::move(path)), root_(::geteuid() == 0) {
  // As root, chmod would not stop writes.
  active_ = root_ ? setImmutable(true) : ::chmod(path_.c_str(), 0555) == 0;
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
  if (!active_) return;
  if (root_)
    setImmutable(false);
  else
    ::chmod(path_.c_str(), 0755);
}

bool ReadOnlyDirectory::setImmutable(bool on) {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    // Only the immutable bit changes; every other flag is kept.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}
