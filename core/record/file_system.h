#pragma once
// The few file-system facts and moves the track store needs.

#include <cstdint>
#include <string>

// Creates the directory and any missing parent; true when it exists after.
bool makeDirectories(const std::string& path);
// Bytes available to this user on the file system holding `path`
// (statvfs); -1 when it cannot be queried.
std::int64_t freeDiskSpace(const std::string& path);
// Seconds since 1970: birth time where the file system records it,
// otherwise the modification time; 0 when the file does not exist.
std::int64_t fileCreationTime(const std::string& path);
// "" for a regular file (or a link to one); otherwise what stands there
// ("a named pipe", "a directory", "a device", "a socket", "missing").
// Found without blocking: the file is opened with O_NONBLOCK (a named pipe
// without writer would hold an ordinary open for good) and examined by its
// descriptor.
std::string fileTypeProblem(const std::string& path);
// What tells one state of a file from another: the same file (inode), not
// written since (size, modification time) and not changed in any other way
// (status-change time, which no program can set back).
struct FileIdentity {
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FileIdentity& o) const {
    return inode == o.inode && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

// One directory entry as it stands, examined without following a link and
// without opening it (one call).
struct DirectoryEntryFacts {
  bool exists = false;
  bool link = false;
  std::string problem;  // as fileTypeProblem; "" for a regular file
  std::int64_t created = 0;  // as fileCreationTime
  FileIdentity identity;
};
DirectoryEntryFacts examineEntry(const std::string& path);
// Whether `path` is no symbolic link and its real location lies directly in
// the real location of `dir`: files a reader may repair in place.
bool ownFileOf(const std::string& path, const std::string& dir);
// True for an existing entry that is not a directory.
bool isNonDirectory(const std::string& path);
// -1 when the file cannot be examined.
std::int64_t fileSize(const std::string& path);
// Moves `from` to `to` without ever replacing an existing `to`.
bool moveFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
