#include "core/usb/sim/sim_file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/usb/usb_log.h"

namespace {

bool readExactly(int fd, std::uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, out + done, n - done, off_t(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += std::size_t(r);
  }
  return true;
}

bool writeExactly(int fd, const std::uint8_t* in, std::size_t n, std::size_t offset) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pwrite(fd, in + done, n - done, off_t(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += std::size_t(r);
  }
  return true;
}

// An exclusive lock on a folder, held for the life of the object (none when
// the folder cannot be opened: then there is no file to share either).
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string simDataDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/ardix-simcam";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share/ardix-simcam";
}

SimFileStore::SimFileStore(std::string path, std::size_t size,
                           const std::function<void(std::vector<std::uint8_t>&)>& fresh)
    : path_(std::move(path)), bytes_(size) {
  const std::filesystem::path file(path_);
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  // Other processes simulate the same cameras: whoever comes first creates
  // the file, the others wait for it and load it. A file appears only whole
  // (written under another name, then renamed), so a file of the wrong size
  // is one that was damaged, never one being written.
  DirectoryLock lock(file.parent_path().string());
  fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && std::size_t(st.st_size) == size && readExactly(fd_, bytes_.data(), size))
    return;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    const std::string aside = path_ + ".bad";
    LUMARO_WARNING(lcSimcam) << "simcam: " << path_ << " has " << st.st_size << " bytes instead of " << size
                             << " or cannot be read; moved to " << aside << " and started afresh";
    std::filesystem::rename(path_, aside, ec);
  }
  fresh(bytes_);
  const std::string temporary = path_ + ".new." + std::to_string(::getpid());
  int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0 && writeExactly(fd, bytes_.data(), size, 0) && ::fsync(fd) == 0 &&
      ::rename(temporary.c_str(), path_.c_str()) == 0) {
    fd_ = fd;
    return;
  }
  LUMARO_WARNING(lcSimcam) << "simcam: cannot create " << path_ << ": " << std::strerror(errno)
                           << "; keeping it in memory";
  if (fd >= 0) ::close(fd);
  ::unlink(temporary.c_str());
}

SimFileStore::~SimFileStore() {
  if (fd_ >= 0) ::close(fd_);
}

void SimFileStore::write(std::size_t offset, const std::uint8_t* data, std::size_t length) {
  std::memcpy(bytes_.data() + offset, data, length);
  persist(offset, length);
}

void SimFileStore::fill(std::size_t offset, std::uint8_t value, std::size_t length) {
  std::memset(bytes_.data() + offset, value, length);
  persist(offset, length);
}

void SimFileStore::persist(std::size_t offset, std::size_t length) {
  if (fd_ < 0 || length == 0) return;
  if (!writeExactly(fd_, bytes_.data() + offset, length, offset)) {
    LUMARO_WARNING(lcSimcam) << "simcam: cannot write " << path_ << ": " << std::strerror(errno)
                             << "; keeping it in memory";
    ::close(fd_);
    fd_ = -1;
  }
}
