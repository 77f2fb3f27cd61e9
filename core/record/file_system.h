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
// True for an existing entry that is not a directory.
bool isNonDirectory(const std::string& path);
// -1 when the file cannot be examined.
std::int64_t fileSize(const std::string& path);
// Moves `from` to `to` without ever replacing an existing `to`.
bool moveFile(const std::string& from, const std::string& to);
bool removeFile(const std::string& path);
