#include "core/usb/sim/sim_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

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
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  struct stat st;
  if (::stat(path_.c_str(), &st) == 0 && std::size_t(st.st_size) != size) {
    std::string aside = path_ + ".bad";
    std::cerr << "simcam: " << path_ << " has " << st.st_size << " bytes instead of " << size << "; moved to " << aside
              << " and started afresh" << std::endl;
    std::filesystem::rename(path_, aside, ec);
  }
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    std::cerr << "simcam: cannot open " << path_ << ": " << std::strerror(errno) << "; keeping it in memory" << std::endl;
    fresh(bytes_);
    return;
  }
  if (::fstat(fd_, &st) == 0 && std::size_t(st.st_size) == size && readExactly(fd_, bytes_.data(), size)) return;
  fresh(bytes_);
  persist(0, size);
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
    std::cerr << "simcam: cannot write " << path_ << ": " << std::strerror(errno) << "; keeping it in memory"
              << std::endl;
    ::close(fd_);
    fd_ = -1;
  }
}
