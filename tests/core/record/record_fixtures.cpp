/*
 * Helpers shared by the recording tests. patternFrame fills a GRAY8 image from a seed formula, and
 * hasPattern checks that formula again, so a test can confirm that pixels survive writing and
 * reading. Other helpers build track descriptions, open image tracks for reading, read and write
 * raw files, and run the sqlite3 client. startRecorderChild forks a helper process that records
 * until it is killed.
 */
#include "tests/core/record/record_fixtures.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "core/record/recordings_dir.h"

namespace {
// Eight-bit wraparound is intended. For example, x=1, y=2, seed=3 gives 7+26+93=126, and x=0, y=0,
// seed=9 gives 279, stored as 23.
std::uint8_t pixel(std::int32_t x, std::int32_t y, int seed) { return std::uint8_t(x * 7 + y * 13 + seed * 31); }
}  // namespace

ImageFrame patternFrame(std::int32_t width, std::int32_t height, std::int64_t timestamp, int seed) {
  ImageFrame f;
  f.source = "sim:SIM0001";
  f.timestamp = timestamp;
  f.index = seed;
  f.image = Image::create(GRAY8, width, height);
  for (std::int32_t y = 0; y < height; ++y) {
    // Rows are found through the stride, not the width. Only the first width bytes of each row are
    // set.
    std::uint8_t* row = f.image.plane(0) + std::size_t(y) * std::size_t(f.image.stride(0));
    for (std::int32_t x = 0; x < width; ++x) row[x] = pixel(x, y, seed);
  }
  return f;
}

bool hasPattern(ImageFrame frame, int seed) {
  // A frame read back without pixels never matches, whatever the seed.
  if (frame.image.empty()) return false;
  for (std::int32_t y = 0; y < frame.image.height(); ++y) {
    const std::uint8_t* row = frame.image.plane(0) + std::size_t(y) * std::size_t(frame.image.stride(0));
    for (std::int32_t x = 0; x < frame.image.width(); ++x)
      if (row[x] != pixel(x, y, seed)) return false;
  }
  return true;
}

RecordTrackInfo trackInfo(const std::string& takeName, const std::string& trackName, const std::string& dataType,
                          const std::string& trackType) {
  RecordTrackInfo info;
  info.take_uid = UID::create();
  // Mixing in the take UID from UID::create ties the track UID to that take, even when take and
  // track names repeat.
  info.track_uid = UID::fromText(takeName + trackName + info.take_uid.toString());
  info.take_name = takeName;
  info.track_name = trackName;
  info.data_type = dataType;
  info.track_type = trackType;
  info.format = "raw";
  return info;
}

std::unique_ptr<ImageRecordOps> openTrackReader(const std::string& path) {
  auto reader = std::make_unique<ImageRecordOps>(kRawFormat);
  RecordTrackInfo info;
  info.fn = path;
  // Only the path is set, and open is called with false. On failure the caller gets null instead
  // of a half-open reader.
  if (!reader->open(info, false)) return nullptr;
  return reader;
}

std::vector<std::int64_t> trackIndices(const std::string& path) {
  std::vector<std::int64_t> indices;
  if (auto reader = openTrackReader(path)) reader->listIndices(indices);
  return indices;
}

std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string sqliteCli(const std::string& db, const std::string& sql) {
  // stderr is merged into the output, so sqlite errors come back as text. If popen fails, the
  // result is an empty string.
  const std::string cmd = "sqlite3 '" + db + "' \"" + sql + "\" 2>&1";
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

std::string recordingsPath() { return recordingsDir(); }

int startRecorderChild(const std::string& program, const std::string& dir, const std::string& take) {
  const pid_t child = ::fork();
  // In the child, stdout and stderr go to /dev/null before exec. Exit code 127 marks a failed
  // exec. fork failure returns -1 to the caller.
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(program.c_str(), program.c_str(), dir.c_str(), take.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return child;
}
