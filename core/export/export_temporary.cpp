#include "core/export/export_temporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>

#include "core/async/mutex.h"
#include "core/export/export_log.h"
#include "core/export/export_paths.h"

namespace {

constexpr std::size_t kSuffixDigits = 16;
// "." before the name, "." and the digits after it.
constexpr std::size_t kTemporaryExtraBytes = 2 + kSuffixDigits;
constexpr std::time_t kFreshSeconds = 1;

bool looksLikeTemporary(const std::string& name) {
  if (name.size() < kTemporaryExtraBytes + 1 || name[0] != '.') return false;
  const std::size_t dot = name.size() - kSuffixDigits - 1;
  if (name[dot] != '.') return false;
  for (std::size_t i = dot + 1; i < name.size(); ++i)
    if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
  return true;
}

std::uint64_t randomSuffix() {
  static Mutex mutex;
  static std::mt19937_64 random{std::random_device{}()};
  MutexLocker lock(mutex);
  return random();
}

// Removes `dir`/`name` when it is a regular file whose lock nobody holds.
bool removeIfStale(int dirFd, const std::string& name, std::time_t now) {
  const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kFreshSeconds &&
               ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  // Still the file that was checked (not replaced meanwhile), removed while
  // the lock keeps its writer out.
  struct stat again;
  stale = stale && ::fstatat(dirFd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_ino == st.st_ino &&
          again.st_dev == st.st_dev && ::unlinkat(dirFd, name.c_str(), 0) == 0;
  ::close(fd);
  return stale;
}

}  // namespace

int makeExportTemporary(const std::string& path, std::string& temporary) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = path.substr(0, slash + 1);
  // A name that fills a directory entry leaves no room for the dot and
  // suffix: the temporary carries its beginning.
  std::string name = path.substr(slash + 1);
  if (name.size() + kTemporaryExtraBytes > kMaxExportNameBytes) name.resize(kMaxExportNameBytes - kTemporaryExtraBytes);
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[kSuffixDigits + 1];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(randomSuffix()));
    temporary = dir + "." + name + "." + suffix;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) ::flock(fd, LOCK_EX | LOCK_NB);  // a file made just now: nobody else holds it
    return fd;
  }
  errno = EEXIST;
  return -1;
}

int removeStaleExportTemporaries(const std::string& dir) {
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* listing = ::fdopendir(::dup(dirFd));
  int removed = 0;
  if (listing) {
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (!looksLikeTemporary(name) || !removeIfStale(dirFd, name, now)) continue;
      LUMARO_INFO(lcExport) << "export: removed a temporary file a stopped run left: " << dir << "/" << name;
      ++removed;
    }
    ::closedir(listing);
  }
  ::close(dirFd);
  return removed;
}
