#include "core/device/firmware_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens and checks the file; null with `error` set otherwise.
File openRegular(const std::string& path, struct stat& info, std::string& error) {
  File f(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = path.empty() ? "no file chosen" : std::strerror(errno);
    return nullptr;
  }
  if (fstat(fileno(f.get()), &info) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return nullptr;
  }
  return f;
}

}  // namespace

bool firmwareFileReadable(const std::string& path) {
  struct stat info {};
  std::string error;
  return bool(openRegular(path, info, error));
}

bool readFirmwareFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  struct stat info {};
  File f = openRegular(path, info, error);
  if (!f) return false;
  if (std::size_t(info.st_size) > kMaxFirmwareFileBytes) {
    error = "larger than " + std::to_string(kMaxFirmwareFileBytes >> 20) + " MiB";
    return false;
  }
  bytes.assign(std::size_t(info.st_size), 0);
  const std::size_t n = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f.get());
  if (n != bytes.size() || std::fgetc(f.get()) != EOF || std::ferror(f.get())) {
    // Short, grown while read, or a read error.
    error = std::ferror(f.get()) ? std::strerror(errno) : "the file changed while it was read";
    bytes.clear();
    return false;
  }
  return true;
}
