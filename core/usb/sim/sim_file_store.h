#pragma once
// A fixed-size memory of a simulated camera kept in a file, so that what the
// host writes (calibration, firmware) survives a restart. Writes go through
// to the file at once. Not thread-safe: the camera serialises access.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class SimFileStore {
 public:
  // Loads `path` when it holds exactly `size` bytes. Otherwise starts from
  // `fresh` and creates the file whole (a temporary name, then a rename); a
  // file of another size is first moved aside to `path`.bad. The folder is
  // locked (flock) meanwhile, so processes starting together load one file
  // and never take one being created for a damaged one. Without a usable
  // file the memory lives in RAM only (a line on the error stream says so).
  SimFileStore(std::string path, std::size_t size, const std::function<void(std::vector<std::uint8_t>&)>& fresh);
  ~SimFileStore();
  SimFileStore(const SimFileStore&) = delete;
  SimFileStore& operator=(const SimFileStore&) = delete;

  std::size_t size() const { return bytes_.size(); }
  const std::uint8_t* data() const { return bytes_.data(); }
  // Callers check the range.
  void write(std::size_t offset, const std::uint8_t* data, std::size_t length);
  void fill(std::size_t offset, std::uint8_t value, std::size_t length);
  const std::string& path() const { return path_; }

 private:
  void persist(std::size_t offset, std::size_t length);

  std::string path_;
  std::vector<std::uint8_t> bytes_;
  int fd_ = -1;
};

// The folder of the simulated cameras' memories:
// $XDG_DATA_HOME/ardix-simcam, else $HOME/.local/share/ardix-simcam.
std::string simDataDirectory();
