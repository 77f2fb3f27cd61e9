/*
 * Keeps a locked table of named start-up milestones, each stamped with milliseconds since the
 * process started and the processor time used by then. The start comes from the kernel's start
 * tick, read once into an Origin and carried forward by a steady clock from that moment.
 * markMilestone keeps a name only the first time it arrives and, once writeMilestoneLines has
 * switched lines on, logs it under lcStartup.
 */
#include "core/async/milestones.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/async/log.h"
#include "core/async/mutex.h"

namespace {

// Seconds from the process's start to now by the kernel's accounting; 0 when
// it cannot be read.
double kernelSecondsSinceStart() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Searching from the last ')' skips the command name, which may itself hold spaces or
  // parentheses.
  const auto close = stat.rfind(')');  // the command name may hold anything
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 22 of the line is the start time; the name was field 2.
  for (int i = 3; i <= 22 && fields >> field; ++i) {
  }
  // After the loop, `field` holds field 22, the start time in clock ticks; a short read fails the
  // stream, and 0 is returned.
  const long ticks = sysconf(_SC_CLK_TCK);
  timespec boot{};
  if (!fields || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return 0;
  // Example: start tick 500 at 100 ticks a second is 5 s after boot; with the boot clock at 12.5
  // s, the process has run 7.5 s.
  const double started = std::stod(field) / double(ticks);
  const double now = double(boot.tv_sec) + double(boot.tv_nsec) * 1e-9;
  return now > started ? now - started : 0;
}

struct Origin {
  std::chrono::steady_clock::time_point anchor = std::chrono::steady_clock::now();
  double secondsAtAnchor = kernelSecondsSinceStart();
};

const Origin& origin() {
  static const Origin o;
  return o;
}

// Taken while the library loads, before main: the finer clock runs from here.
[[maybe_unused]] const Origin& loaded = origin();

struct Table {
  Mutex lock;
  std::vector<Milestone> passed LUMARO_GUARDED_BY(lock);
  bool lines LUMARO_GUARDED_BY(lock) = false;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

double processorMillis() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) * 1e-6;
}

double millisSinceProcessStart() {
  const Origin& o = origin();
  const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - o.anchor).count();
  return (o.secondsAtAnchor + since) * 1000.0;
}

void markMilestone(const char* name) {
  const double at = millisSinceProcessStart();
  const double cpu = processorMillis();
  Table& t = table();
  MutexLocker g(t.lock);
  for (const Milestone& m : t.passed)
    if (m.name == name) return;
  t.passed.push_back(Milestone{name, at, cpu});
  if (t.lines) {
    char line[160];
    std::snprintf(line, sizeof line, "startup: %.0f ms, processor %.0f ms: %s", at, cpu, name);
    LUMARO_INFO(lcStartup) << line;
  }
}

void writeMilestoneLines(bool on) {
  Table& t = table();
  MutexLocker g(t.lock);
  t.lines = on;
}

std::vector<Milestone> milestones() {
  Table& t = table();
  MutexLocker g(t.lock);
  return t.passed;
}

void resetMilestones() {
  Table& t = table();
  MutexLocker g(t.lock);
  t.passed.clear();
}
