/*
 * Reads a firmware file whole into memory and checks it before any of it can be sent. A file
 * passes only if it opens without blocking, is a regular file, is no larger than the camera's
 * flash and passes the FX3 boot image check. Every fault leaves the bytes empty and sets a
 * lowercase reason, which firmwareFileFaultText turns into one line for the operator.
 */
#include "core/device/firmware_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/usb/camera_protocol.h"
#include "core/usb/fx3_boot_image.h"

namespace {

// Owns a descriptor and closes it on every return path of readFirmwareImage; a negative value from
// a failed open is not closed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Lowers only the first character, and only when it is A to Z, so a strerror text can follow a
// colon mid-sentence.
std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  return text;
}

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// Reads up to `limit` bytes, and one more to see whether the file grew.
bool readAll(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
  // The buffer holds limit + 1 bytes. With a flash of 1000 bytes up to 1001 are read, and getting
  // all 1001 shows the file is larger than the flash whatever fstat said.
  bytes.assign(limit + 1, 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    done += std::size_t(n);
  }
  bytes.resize(done);
  return true;
}

}  // namespace

FirmwareFileFault readFirmwareImage(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  if (path.empty()) {
    reason = "no file chosen";
    return FirmwareFileFault::Unreadable;
  }
  // Non-blocking, so that a FIFO or a device cannot hold the caller; only a
  // regular file is read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
    reason = lowerFirst(std::strerror(errno));
    return FirmwareFileFault::Unreadable;
  }
  if (!S_ISREG(info.st_mode)) {
    reason = "not a regular file (" + kindOf(info.st_mode) + ")";
    return FirmwareFileFault::Unreadable;
  }
  const std::size_t flash = camproto::kFlashSize;
  auto tooLarge = [&](const std::string& size) {
    reason = size + " bytes, larger than the camera's flash (" + std::to_string(flash) + " bytes)";
    return FirmwareFileFault::Refused;
  };
  // The size from fstat is checked first, so an oversized file is refused without reading it.
  if (std::uint64_t(info.st_size) > flash) return tooLarge(std::to_string(info.st_size));
  if (!readAll(fd.get(), flash, bytes)) {
    reason = "cannot read it: " + lowerFirst(std::strerror(errno));
    bytes.clear();
    return FirmwareFileFault::Unreadable;
  }
  if (bytes.size() > flash) {  // grew after fstat
    bytes.clear();
    return tooLarge("more than " + std::to_string(flash));
  }
  const Fx3BootImageCheck image = checkFx3BootImage(bytes.data(), bytes.size(), false);
  if (!image.ok) {
    reason = image.problem;
    bytes.clear();
    return FirmwareFileFault::Refused;
  }
  return FirmwareFileFault::None;
}

std::string firmwareFileProblem(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::string reason;
  return readFirmwareImage(path, bytes, reason) == FirmwareFileFault::None ? std::string() : reason;
}

// Any fault other than Unreadable, None included, gets the Refused wording.
std::string firmwareFileFaultText(FirmwareFileFault fault, const std::string& reason) {
  if (fault == FirmwareFileFault::Unreadable) return "Failed to read firmware file: " + reason;
  return "Refused the firmware file: " + reason + ". Nothing was sent; the camera keeps its firmware.";
}
