// lumaro-cli export TAKE --format PNG|JPG|MP4|MKV [--color] [--crf N]
// [--out DIR]: exports every track of a recorded take (TAKE is its UID or its
// name) below DIR (default: the exports directory), the same run the export
// dialog starts: PNG and JPG as one image file per frame, MP4 (H.264) and
// MKV (lossless FFV1) as one video file per track. --color gives the frames
// of colour cameras as the display shows them, with the colour settings the
// program stored (MP4 always does: a mosaic does not survive its coding);
// --crf sets the H.264 quality. On a terminal a progress bar follows the run
// on standard error, with the time the run has left (export_time_left.h),
// redrawn at most ten times a second. Ends with "frames=N files=M missing=K
// dir=DIR": frames dealt with (frames that give no file, such as YUV420 ones,
// count too), files written whole, frames whose pixels are not on disk (named
// by frame ranges on standard error; no file is made for them), and the absolute
// output directory (last, so a path with spaces still reads; escaped,
// line_text.h). Exits 1 when a frame was missing, a track could not be read
// whole (an unknown data type, a damaged database, rows of another track;
// each named on standard error) or a file could not be written; an output
// directory that cannot be written, or the first file that cannot, stops the
// run at once. The first SIGINT or SIGTERM stops it too, cleanly: encodings
// under way are dropped, the files already handed on are finished, no
// temporary file stays, the summary follows and the status is 1; a second
// signal ends the process (a later run removes the temporaries it left,
// export_temporary.h).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>

#include "cli/cli_command.h"
#include "cli/line_text.h"
#include "cli/stop_signals.h"
#include "cli/take_listing.h"
#include "core/async/tick_loop.h"
#include "core/export/color_export.h"
#include "core/export/export_time_left.h"
#include "core/export/exports_dir.h"
#include "core/export/frame_ranges.h"
#include "core/export/record_export_driver.h"
#include "core/export/record_export_factory.h"
#include "core/settings/stored_color_params.h"
#include "core/video_export/video_formats.h"

namespace {

constexpr int kBarWidth = 40;

constexpr auto kBarPeriod = std::chrono::milliseconds(100);

// "[#####.....] done/total, About 5 min 3 s left" on one line, redrawn in
// place (the line cleared to its end: the time left can get shorter).
void drawBar(std::int64_t done, std::int64_t total, const std::string& left) {
  const int filled = total > 0 ? int(done * kBarWidth / total) : kBarWidth;
  std::string bar(std::size_t(filled), '#');
  bar.append(std::size_t(kBarWidth - filled), '.');
  std::fprintf(stderr, "\r[%s] %lld/%lld%s%s\033[K", bar.c_str(), static_cast<long long>(done),
               static_cast<long long>(total), left.empty() ? "" : ", ", left.c_str());
  std::fflush(stderr);
}

// 0 to 51; -1 for anything else.
int parseCrf(const std::string& text) {
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  const int crf = std::stoi(text);
  return crf <= kVideoCrfMax ? crf : -1;
}

int runExport(const std::vector<std::string>& args) {
  std::string take, format, out, crf;
  bool color = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--format" || args[i] == "--out" || args[i] == "--crf") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return usageError("export", args[i] + " expects a value");
      (args[i] == "--format" ? format : args[i] == "--out" ? out : crf) = args[i + 1];
      ++i;
    } else if (args[i] == "--color") {
      color = true;
    } else if (take.empty() && args[i].rfind("--", 0) != 0) {
      take = args[i];
    } else {
      return usageError("export", "unexpected argument \"" + args[i] + "\"");
    }
  }
  if (take.empty()) return usageError("export", "expects a take UID or name");
  if (format.empty()) return usageError("export", "expects --format PNG, JPG, MP4 or MKV");
  if (!RecordExportFactory::has(format)) return usageError("export", "no export format \"" + format + "\"");
  RecordExportParams params;
  if (!crf.empty()) {
    if (format != "MP4") return usageError("export", "--crf is for --format MP4");
    if (parseCrf(crf) < 0) return usageError("export", "--crf expects a number from 0 to 51");
    params[kVideoCrfKey] = parseCrf(crf);
  }
  if (color || exportsInColourAlways(format)) putExportColorParams(params, storedColorParams());

  const std::vector<TakeListing> takes = listTakes();
  int status = kExitOk;
  const TakeListing* found = resolveTake(takes, take, "export", status);
  if (!found) return status;

  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::absolute(out.empty() ? exportsDir() : out, ec);
  if (ec) return failure("export", "bad output directory \"" + out + "\": " + ec.message());
  auto target = std::make_shared<RecordExportTarget>(dir.lexically_normal().string());
  auto driver = std::make_unique<RecordExportDriver>(found->tracks, format, target, params);
  if (!driver->error().value().empty()) return failure("export", driver->error().value());

  const StopSignals signals;
  const bool bar = ::isatty(STDERR_FILENO);
  std::int64_t shown = -1;
  ExportTimeLeft timeLeft;
  auto drawn = ExportTimeLeft::Clock::now() - kBarPeriod;
  runTicksUntil(
      [&] {
        const auto now = ExportTimeLeft::Clock::now();
        if (bar && driver->total().isReady()) {
          const std::int64_t done = driver->progress().value(), total = driver->total().value();
          timeLeft.update(done, total, now);
          if (done != shown && (now - drawn >= kBarPeriod || done == total)) {
            shown = done;
            drawn = now;
            drawBar(done, total, timeLeftText(timeLeft.secondsLeft()));
          }
        }
        return driver->finished().value() || signals.requested();
      },
      std::numeric_limits<int>::max(), TickPace::OnResults);
  if (bar) std::fputc('\n', stderr);
  // A signal after the last frame stops nothing.
  const bool interrupted = signals.requested() && !driver->finished().value();
  const std::int64_t frames = driver->progress().isReady() ? driver->progress().value() : 0;
  const std::int64_t missing = driver->missing().isReady() ? driver->missing().value() : 0;
  for (const MissingFrames& m : driver->missingFrames()) {
    std::cerr << "missing pixels: " << m.track.fn;
    if (!m.indices.empty()) std::cerr << ": frames " << describeFrameRanges(m.indices);
    if (m.unreadable > 0) std::cerr << (m.indices.empty() ? ": " : "; ") << m.unreadable << " unreadable frame records";
    std::cerr << "\n";
  }
  for (const UnreadTrack& u : driver->unreadTracks()) std::cerr << "track not exported: " << u.track.fn << ": " << u.why << "\n";
  const std::size_t unread = driver->unreadTracks().size();
  const std::string error = driver->error().value();
  driver.reset();
  // The last writes complete before the figures are read.
  runTicksUntil([&] { return target->pendingWrites() == 0; }, std::numeric_limits<int>::max(), TickPace::OnResults);
  std::cout << "frames=" << frames << " files=" << target->filesWritten() << " missing=" << missing
            << " dir=" << escapedForLine(target->baseDir()) << std::endl;
  const std::int64_t failures = target->failures();
  target.reset();
  if (interrupted) return failure("export", std::string("stopped by ") + signalName(signals.received()));
  if (!error.empty()) return failure("export", "stopped: " + error);
  if (failures > 0) return failure("export", std::to_string(failures) + " files could not be written");
  if (unread > 0) return failure("export", std::to_string(unread) + " tracks could not be read whole");
  if (missing > 0) return failure("export", std::to_string(missing) + " frames have no pixels on disk; no file made for them");
  return kExitOk;
}

const CliCommandRegistration registration(
    {"export", "TAKE --format PNG|JPG|MP4|MKV [--color] [--crf N] [--out DIR]",
     "exports a recorded take (its UID or name) below DIR (default: the exports directory): PNG or JPG "
     "image files per frame, or an MP4 (H.264) or MKV (lossless FFV1) video per track; --color as the "
     "display shows colour cameras (with the stored colour settings; MP4 always), --crf N the H.264 quality "
     "(0 to 51, lower is better, default 16); status 1 when a frame has no pixels on disk or a track cannot "
     "be read whole (each named on standard error); SIGINT or SIGTERM stops it cleanly (status 1)",
     runExport});

}  // namespace
