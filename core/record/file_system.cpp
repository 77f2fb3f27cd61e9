/*
 * Wraps the POSIX and Linux calls (statx, statvfs, stat, renameat2, link) that the track store
 * needs. A failure becomes a plain value (-1, 0, an empty string or false) instead of an error.
 * examineEntry collects in a single statx the type wording, creation time and FileIdentity that
 * other functions ask for separately. describeType gives the shared wording for entries that are
 * not regular files.
 */
#include "core/record/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

bool makeDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // Errors from create_directories are ignored and is_directory decides, so an existing directory
  // counts as success and a file in the way counts as failure.
  return std::filesystem::is_directory(path, ec);
}

std::int64_t freeDiskSpace(const std::string& path) {
  struct statvfs s;
  if (::statvfs(path.c_str(), &s) != 0) return -1;
  // f_bavail counts the blocks open to unprivileged users; for example, 1000 blocks of 4096 bytes
  // give 4096000.
  return std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
}

std::int64_t fileCreationTime(const std::string& path) {
  struct statx sx;
  // statx can succeed without setting STATX_BTIME where no birth time is kept; then the
  // modification time is used. If statx itself fails, plain stat is tried.
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
    if (sx.stx_mask & STATX_BTIME) return sx.stx_btime.tv_sec;
    return sx.stx_mtime.tv_sec;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

namespace {

std::string describeType(mode_t mode) {
  if (S_ISREG(mode)) return std::string();
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

std::string realPath(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(path, ec);
  return ec ? std::string() : real.string();
}

}  // namespace

std::string fileTypeProblem(const std::string& path) {
  struct stat st;
  // O_NOCTTY stops a terminal device from becoming the controlling terminal when it is opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    const int examined = ::fstat(fd, &st);
    ::close(fd);
    if (examined == 0) return describeType(st.st_mode);
  }
  // Sockets and unreadable files cannot be opened; their entry still tells.
  if (::stat(path.c_str(), &st) != 0) return "missing";
  return describeType(st.st_mode);
}

DirectoryEntryFacts examineEntry(const std::string& path) {
  DirectoryEntryFacts facts;
  struct statx sx;
  const unsigned wanted = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BTIME | STATX_MTIME | STATX_CTIME;
  // With AT_SYMLINK_NOFOLLOW a link is reported as itself, and its problem stays empty whatever it
  // points to.
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, wanted, &sx) != 0) return facts;
  facts.exists = true;
  facts.link = S_ISLNK(sx.stx_mode);
  facts.problem = facts.link ? std::string() : describeType(sx.stx_mode);
  facts.created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
  // For example, 2 s and 5 ns become 2000000005.
  auto ns = [](const struct statx_timestamp& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; };
  facts.identity = {sx.stx_ino, std::int64_t(sx.stx_size), ns(sx.stx_mtime), ns(sx.stx_ctime)};
  return facts;
}

bool ownFileOf(const std::string& path, const std::string& dir) {
  struct stat st;
  // lstat rejects the path if it is a link itself. The canonical comparison then rejects a path
  // that leads elsewhere, such as dir/../other/f, whose real parent is other.
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  const std::string real = realPath(path), realDir = realPath(dir);
  return !real.empty() && !realDir.empty() && std::filesystem::path(real).parent_path() == realDir;
}

bool isNonDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::int64_t fileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool moveFile(const std::string& from, const std::string& to) {
  if (from == to) return true;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // Other errors, such as EEXIST for an existing target, are final; only a missing or refused flag
  // leads to the link-and-unlink fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the no-replace flag: a hard link fails on an
  // existing target just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  // Between the link and the unlink the file has both names; if the unlink fails it keeps both and
  // false is returned.
  return ::unlink(from.c_str()) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
