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
