// The catalogue of a recordings folder of N takes (default 10,000) as the
// program meets it: the recording list opened on the folder, with the time
// until it shows its first screenful of takes, the time until it shows them
// all, and the longest piece of main-thread work in between (one event
// handled from start to end: the longest the window could not answer).
// Next to the reference measured in the same run: the same files described
// one after another on one thread, the least that reading them costs.
//   bench_catalogue [--takes N] [--folder PATH] [--stored]
// --stored: an earlier scan has stored the descriptions (as on every
// opening but the first); without it every file is read.
// The folder (default /tmp/lumaro-catalogue-N) is made on the first run, a
// take of one frameless track copied N - 1 times with fresh identities, and
// kept for the next. Needs a display (Xvfb) or QT_QPA_PLATFORM=offscreen.

#include <dirent.h>
#include <stdlib.h>
#include <time.h>

#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/async/log.h"
#include "core/async/main_tick.h"
#include "core/async/main_wake.h"
#include "core/async/scheduler.h"
#include "core/async/value_future.h"
#include "core/record/record_impl.h"
#include "core/record/recordings_dir.h"
#include "core/record/sqlite_connection.h"
#include "core/record/sqlite_statement.h"
#include "core/record/track_file.h"
#include "core/record/track_list_future.h"
#include "qt/bind/tick_on_results.h"
#include "qt/record/recording_list_widget.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double threadCpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Times every event the main thread handles at the outermost level, and
// names the longest (its Qt event type and receiver).
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (depth_++ > 0) {
      const bool handled = QApplication::notify(receiver, event);
      --depth_;
      return handled;
    }
    const Clock::time_point start = Clock::now();
    const double cpuStart = threadCpuMs();
    const bool handled = QApplication::notify(receiver, event);
    --depth_;
    const double ms = msSince(start);
    if (ms > longestMs) {
      longestMs = ms;
      // What it was: the window's own painting or the list's work.
      longestWhat = std::string("event ") + std::to_string(int(event->type())) + " to " +
                    receiver->metaObject()->className();
    }
    longestCpuMs = std::max(longestCpuMs, threadCpuMs() - cpuStart);
    if (afterEvent) afterEvent();
    return handled;
  }

  double longestMs = 0;
  // The same in processor time of the main thread: what the program did,
  // without the time a loaded machine gave to others meanwhile.
  double longestCpuMs = 0;
  std::string longestWhat;
  std::function<void()> afterEvent;

 private:
  int depth_ = 0;
};

std::vector<std::string> trackFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".rec") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

void runUntil(const std::function<bool()>& done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    runMainTick();
  }
}

// A take of one frameless track, then copies of its file, each with a track
// and a take of its own.
bool makeFolder(const std::string& folder, int takes) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  setRecordingsDir(folder);
  {
    RecordImpl recorder;
    recorder.addTrack("imagef", "images", makeValueFuture<std::string>("pano"))->setOwner(&recorder);
    recorder.start("Take 0");
    recorder.stop();
  }
  runUntil([] { return openTrackFileCount() == 0; });
  const std::vector<std::string> made = trackFiles(folder);
  if (made.size() != 1) return false;
  std::printf("making %d takes in %s\n", takes, folder.c_str());
  for (int i = 1; i < takes; ++i) {
    const UID track = UID::create(), take = UID::create();
    const std::string name = "Take " + std::to_string(i);
    const std::string path = folder + "/" + name + "-pano-" + track.toString() + ".rec";
    std::filesystem::copy_file(made.front(), path);
    SqliteConnection db(path, SqliteOpenMode::ReadWrite);
    Statement(db.handle(), "update track_info set track_uid = ?, take_uid = ?, take_name = ?;")
        .bind(track.toString())
        .bind(take.toString())
        .bind(name)
        .execute();
  }
  return true;
}

double describeAll(const std::string& folder) {
  const Clock::time_point start = Clock::now();
  std::size_t described = 0;
  for (const std::string& path : trackFiles(folder)) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (describeListedTrackFile(folder, name).outcome == TrackFileDescription::Described) ++described;
  }
  const double ms = msSince(start);
  if (described == 0) std::fprintf(stderr, "no file described\n");
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  int takes = 10000;
  std::string folder;
  bool stored = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--stored") == 0) stored = true;
    else if (i + 1 < argc && std::strcmp(argv[i], "--takes") == 0) takes = std::max(1, std::atoi(argv[++i]));
    else if (i + 1 < argc && std::strcmp(argv[i], "--folder") == 0) folder = argv[++i];
  }
  if (folder.empty()) folder = "/tmp/lumaro-catalogue-" + std::to_string(takes);
  // Settings of a home of its own: the bench never touches the user's.
  char home[] = "/tmp/lumaro-bench-home-XXXXXX";
  if (!::mkdtemp(home)) return 1;
  ::setenv("HOME", home, 1);
  ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);

  installLogHandler();
  TimedApplication app(argc, argv);
  QApplication::setOrganizationName("Ardix Robotics Inc");
  QApplication::setApplicationName("Ardix Host Tools");
  recordMainThread();

  if (!std::filesystem::is_directory(folder) || trackFiles(folder).size() != std::size_t(takes)) {
    if (!makeFolder(folder, takes)) {
      std::fprintf(stderr, "could not make the folder %s\n", folder.c_str());
      return 1;
    }
  }
  setRecordingsDir(folder);

  describeAll(folder);  // the files in the page cache, as for the list below
  const double referenceMs = describeAll(folder);

  MainPostDrain drain;
  if (stored) {
    TrackListFutureImpl* earlier = new TrackListFutureImpl(folder);
    Future_<TrackList> scan = Future_<TrackList>::adopt(earlier);
    while (earlier->enumerating()) {
      drainMainPosts();
      waitForMainWake(Clock::now() + std::chrono::milliseconds(10));
    }
  }

  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [] { runMainTick(); });
  tick.start(30);

  app.longestMs = 0;
  app.longestCpuMs = 0;
  app.longestWhat.clear();
  const Clock::time_point start = Clock::now();
  RecordingListWidget list;
  list.resize(600, 800);
  list.show();
  auto* table = list.findChild<QTableView*>("takes_table");
  if (!table) return 1;
  // The rows the table shows at once, once it is laid out.
  int screenful = 0;
  double firstMs = -1, allMs = -1;
  app.afterEvent = [&] {
    const int rows = table->model()->rowCount();
    if (firstMs < 0 && rows > 0) {
      screenful = std::max(1, table->viewport()->height() / table->verticalHeader()->defaultSectionSize());
      if (rows >= std::min(screenful, takes)) firstMs = msSince(start);
    }
    if (allMs < 0 && rows == takes) allMs = msSince(start);
  };
  while (allMs < 0 || trackCatalogueImpl()->enumerating()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (msSince(start) > 600000) {
      std::fprintf(stderr, "the list did not fill within 10 minutes\n");
      return 1;
    }
  }
  app.afterEvent = nullptr;
  std::printf("%s\n", stored ? "descriptions stored by an earlier scan" : "nothing stored: every file is read");
  std::printf("recording list of %d takes: first screenful (%d rows) after %.1f ms (goal 100), all after %.1f ms, "
              "longest main-thread step %.2f ms (goal 4; %.2f ms of processor time; %s)\n",
              takes, screenful, firstMs, allMs, app.longestMs, app.longestCpuMs, app.longestWhat.c_str());
  std::printf("reference: the %d files described one by one on one thread in %.1f ms; the list took %.2fx that\n",
              takes, referenceMs, allMs / referenceMs);
  std::filesystem::remove_all(home);
  return 0;
}
