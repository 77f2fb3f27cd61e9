/*
 * Writes a snapshot as one or two PNG files. The raw mosaic and, when colour is asked, a
 * colour-processed copy are both encoded before anything touches the disk. Then the folder is
 * made, a base name is picked for which every suffix is free, and each file goes through
 * writeFile. If any file fails, the files of this snapshot already written are removed.
 * snapshotBaseName builds the usual base name from the serial and a time in microseconds.
 */
#include "core/export/snapshot_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/color/cpu_color_proc.h"
#include "core/export/export_temporary.h"
#include "core/export/image_encode.h"
#include "core/record/file_system.h"
#include "core/record/recordings_dir.h"

namespace {

// Counting the bare base name, 100 names are tried ("-2" up to "-100") before the snapshot gives
// up.
constexpr int kMaxNameTries = 100;

// Writes all of `bytes` to a temporary beside `path` and moves it there
// (never over an existing file); the error text, empty on success.
std::string writeFile(const std::string& path, const RecordExportBuffer& bytes) {
  std::string temporary;
  const int fd = makeExportTemporary(path, temporary);
  if (fd < 0) return std::strerror(errno);
  const std::uint8_t* p = bytes.data();
  std::size_t left = std::size_t(bytes.size());
  std::string error;
  // write may take fewer bytes than asked, so the loop goes on until all are out. EINTR retries,
  // and a zero return counts as an error so the loop cannot spin.
  while (left > 0 && error.empty()) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    p += n;
    left -= std::size_t(n);
  }
  // The bytes are synced before the move, so the final name never shows a file whose data is still
  // unwritten.
  if (error.empty() && ::fsync(fd) != 0) error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (error.empty() && !moveFile(temporary, path)) error = std::strerror(errno);
  // Any failure, including a failed move, removes the temporary, so only the final file or nothing
  // remains.
  if (!error.empty()) removeFile(temporary);
  return error;
}

// True if any one of the snapshot's files would clash. For example, an existing "<base>_raw.png"
// rules out the base even when "<base>_colour.png" is free, so both files of one snapshot always
// share a base name.
bool taken(const std::string& dir, const std::string& base, const std::vector<std::string>& suffixes) {
  for (const std::string& s : suffixes)
    if (examineEntry(dir + "/" + base + s).exists) return true;
  return false;
}

}  // namespace

std::string snapshotsDir() { return ardixDocumentsFolder("Snapshots"); }

std::string snapshotBaseName(const std::string& serial, std::uint64_t micros) {
  std::string name = serial.empty() ? "camera" : serial;
  for (char& c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_'))
      c = '_';
  const std::time_t seconds = std::time_t(micros / 1000000);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char millis[8];
  // micros 1234567 gives 1234567 / 1000 = 1234, and 1234 % 1000 = 234, so "-234".
  std::snprintf(millis, sizeof millis, "-%03d", int(micros / 1000 % 1000));
  return name + "_" + stamp + millis;
}

SnapshotResult writeSnapshot(const SnapshotRequest& request) {
  SnapshotResult result;
  if (request.raw.empty()) {
    result.error = "no picture";
    return result;
  }
  // Encode first: a picture the encoder refuses leaves nothing on disk.
  std::vector<std::pair<std::string, std::shared_ptr<const RecordExportBuffer>>> files;  // suffix, bytes
  EncodeResult raw = encodeImage("PNG", request.raw);
  if (!raw.buffer) {
    result.error = "the picture could not be encoded";
    return result;
  }
  // With a colour picture the raw file takes "_raw.png" so the two names differ; alone it is plain
  // ".png".
  files.emplace_back(request.colour ? "_raw.png" : ".png", raw.buffer);
  if (request.colour) {
    CPUColorProc proc;
    EncodeResult colour = encodeImage("PNG", proc.process(request.raw, request.params));
    if (!colour.buffer) {
      result.error = "the colour picture could not be encoded";
      return result;
    }
    files.emplace_back("_colour.png", colour.buffer);
  }

  if (!makeDirectories(request.dir)) {
    result.error = "cannot create " + request.dir + ": " + std::strerror(errno);
    return result;
  }
  std::vector<std::string> suffixes;
  for (const auto& f : files) suffixes.push_back(f.first);
  std::string base = request.baseName;
  for (int i = 2; taken(request.dir, base, suffixes); ++i) {
    if (i > kMaxNameTries) {
      result.error = "no free file name for " + request.baseName;
      return result;
    }
    base = request.baseName + "-" + std::to_string(i);
  }

  std::vector<std::string> written;
  for (const auto& [suffix, bytes] : files) {
    const std::string path = request.dir + "/" + base + suffix;
    const std::string error = writeFile(path, *bytes);
    if (!error.empty()) {
      // Removes the earlier files of this snapshot, so a partial snapshot never stays on disk.
      for (const std::string& w : written) removeFile(w);
      result.error = "cannot write " + path + ": " + error;
      return result;
    }
    written.push_back(path);
  }
  result.files = std::move(written);
  return result;
}
