#pragma once
// A small tmpfs mounted below the test's HOME for one test: a real file
// system that fills up or turns read-only on demand. Mounting needs root
// (the suite runs as root in its container); elsewhere the tests that need
// one skip themselves. Unmounted (and its mount point removed) at the end.

#include <cstdint>
#include <string>

class ScratchMount {
 public:
  explicit ScratchMount(std::uint64_t bytes);
  ~ScratchMount();
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }
  // Remounts read-only or writable again; true on success.
  bool setReadOnly(bool readOnly);
  // Takes every free byte but `leave` with a ballast file (with 0 the file
  // system is full); unfill gives them back.
  void fill(std::uint64_t leave = 0);
  void unfill();
  std::int64_t freeBytes() const;

 private:
  std::string path_;
  bool mounted_ = false;
};

#define SKIP_WITHOUT_SCRATCH_MOUNT(m) \
  if (!(m).mounted()) GTEST_SKIP() << "mounting a scratch file system needs root"
