#pragma once
// Makes a directory refuse new, renamed and removed entries for the life of
// the guard, also for root (for whom permissions do not bind): the
// immutable attribute as root, write permission removed otherwise.

#include <string>

class ReadOnlyDirectory {
 public:
  explicit ReadOnlyDirectory(std::string path);
  ~ReadOnlyDirectory();
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

  // False when the file system or the process cannot make it so.
  bool active() const { return active_; }

 private:
  bool setImmutable(bool on);

  std::string path_;
  bool root_ = false;
  bool active_ = false;
};
