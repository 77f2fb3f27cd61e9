/*
 * Helpers for the export tests: they read images back through ImageMagick's command-line tools,
 * list the files an export left, write real raw tracks and run an export to its end. exportTracks
 * builds a shared target and a driver, logs status texts while ticking until the driver reports
 * finished, and copies the counters that are ready. Once the driver's scope closes, it waits for
 * the target to drain before reading the target's counts.
 */
#include "tests/core/export/export_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include "core/async/function_future.h"
#include "core/export/frame_ranges.h"
#include "core/record/record_ops.h"
#include "core/record/track_file.h"
#include "tests/core/record/record_fixtures.h"
#include "tests/support/pump.h"

namespace {
// Wraps the text in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
}  // namespace

std::vector<std::uint8_t> packedPixels(Image image) {
  std::vector<std::uint8_t> out;
  // Only the visible bytes of each row are copied, never the stride padding: width 3 at 4 bytes
  // per pixel copies 12 bytes per row even when the stride is 16.
  const std::size_t rowBytes = std::size_t(image.width()) * std::size_t(image.bytesPerPixel());
  for (std::int32_t y = 0; y < image.height(); ++y) {
    const std::uint8_t* row = image.plane(0) + std::size_t(y) * std::size_t(image.stride(0));
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

std::string commandOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // A nonzero exit status throws away everything read, so callers get "" for any failure, not
  // partial output.
  return ::pclose(p) == 0 ? out : std::string();
}

std::string identify(const std::string& path) {
  return commandOutput("identify -format '%m %w %h %[colorspace] %z' " + quoted(path));
}

std::vector<std::uint8_t> magickPixels(const std::string& path, const std::string& map) {
  const std::string bytes = commandOutput("stream -map " + map + " -storage-type char " + quoted(path) + " -");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::string> filesBelow(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // The error_code overloads end the walk at the first error instead of throwing, so a missing
  // directory gives an empty list.
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file()) files.push_back(std::filesystem::relative(it->path(), dir).string());
  std::sort(files.begin(), files.end());
  return files;
}

ExportRun exportTracks(const std::vector<RecordTrackInfo>& tracks, const std::string& format, const std::string& dir,
                       const RecordExportParams& params) {
  ExportRun run;
  auto target = std::make_shared<RecordExportTarget>(dir);
  {
    RecordExportDriver driver(tracks, format, target, params);
    Future_<std::string> status = driver.status();
    // statusLog must stay alive through the ticking below so each published status is appended to
    // run.statuses.
    FutureHandle statusLog = functionFuture({status}, [&] { run.statuses.push_back(status.value()); }, false);
    run.finished = tickUntil([&] { return driver.finished().value(); }, 60000);
    // Counters that never became ready keep ExportRun's -1 defaults.
    if (driver.total().isReady()) run.total = driver.total().value();
    if (driver.progress().isReady()) run.progress = driver.progress().value();
    if (driver.missing().isReady()) run.missing = driver.missing().value();
    run.error = driver.error().value();
    for (const MissingFrames& m : driver.missingFrames())
      run.missingRanges.push_back(describeFrameRanges(m.indices));
    for (const DuplicateTrackFile& d : driver.duplicates()) run.duplicates.push_back(d.ignored);
  }
  // The driver is gone here, but writes it queued may still be pending, so the counts are read
  // only after the target drains; the result of this wait is ignored.
  tickUntil([&] { return target->pendingWrites() == 0; });
  run.filesWritten = target->filesWritten();
  run.failures = target->failures();
  return run;
}

RecordTrackInfo writeTrack(const std::string& takeName, const std::vector<ImageFrame>& frames) {
  RecordTrackInfo info = trackInfo(takeName);
  std::unique_ptr<RecordOps> ops = RecordOpsFactory::lookup(kRawFormat, "imagef");
  EXPECT_TRUE(ops->open(info, true));
  for (const ImageFrame& f : frames) ops->write(f.timestamp, f);
  info = ops->info();
  ops.reset();
  // Waits until the track file is really closed, so callers can open it again right away.
  EXPECT_TRUE(tickUntil([] { return openTrackFileCount() == 0; }));
  return info;
}
