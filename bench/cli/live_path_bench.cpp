// The whole live path as it runs: lumaro-cli streams the simulated camera
// (USB layer, frame assembly, stitching on its worker) and, in the record
// configurations, records into a take, for S seconds (default 20) per run.
// Each configuration runs with the process's own allocator settings and
// again with glibc's mmap threshold raised (GLIBC_TUNABLES), the reference
// for "no per-frame mapping"; the two alternate, and medians are printed.
//
// Figures per run, from the kernel's accounting of the finished process:
// processor seconds per second of stream, page faults per frame and peak
// resident memory; and for the steady part of the stream alone (sampled
// from /proc between 3 s after the start and 0.5 s before the end, so that
// start-up and the last writes are left out) the share of one core and the
// page faults per frame. Goals: stream + stitch below 10% of one core,
// fewer than 5 page faults per frame everywhere, nothing worse than the
// reference.
//
//   bench_live_path [--seconds S] [--runs N] [--reference TUNABLES] [--only WORD] [--dir D]
//
// The takes go below D (default /tmp). A frame waits in memory until the disk
// has it, and each frame beyond the deepest queue so far faults its picture
// in; --dir /dev/shm gives a disk that always keeps up, so that the
// recorder's own faults show apart from those of a disk that falls behind.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_options.h"
#include "core/async/log.h"
#include "core/usb/sim/sim_geometry.h"
#include "core/usb/sim/sim_memories.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char kSerial[] = "SIM0001";
const char kPath[] = "vexa5u3mt9v022:SIM0001";
// Both thresholds: with the mmap threshold alone, glibc still gives the top of
// the heap back after each frame and maps it in again for the next one.
const char kDefaultReference[] = "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=268435456";
constexpr double kSteadyFrom = 3.0;   // seconds after the start
constexpr double kSteadyUntil = 0.5;  // seconds before the stream's end

struct Configuration {
  std::string name;
  std::vector<std::string> args;  // after the program name, before --seconds
  bool zeroCalibration = false;
  bool stitchOnly = false;  // the 10% goal applies
};

std::vector<Configuration> configurations() {
  return {
      {"stream+stitch, blending on", {"stream", kPath, "--stitched"}, false, true},
      {"stream+stitch, blending off", {"stream", kPath, "--stitched", "--no-blending"}, false, true},
      {"stream+stitch, zero calibration", {"stream", kPath, "--stitched"}, true, true},
      {"record, blending on", {"record", kPath}, false, false},
      {"record, blending off", {"record", kPath, "--no-blending"}, false, false},
  };
}

struct ProcSample {
  double cpuSeconds = 0;
  double faults = 0;
  Clock::time_point at;
  bool ok = false;
};

// utime + stime and minor + major faults of a running process.
ProcSample sample(pid_t pid) {
  ProcSample s;
  s.at = Clock::now();
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return s;
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  // Field 3 of the line is f[0]: minflt is 10, majflt 12, utime 14, stime 15.
  if (f.size() < 13) return s;
  const double tick = double(sysconf(_SC_CLK_TCK));
  s.faults = std::stod(f[7]) + std::stod(f[9]);
  s.cpuSeconds = (std::stod(f[11]) + std::stod(f[12])) / tick;
  s.ok = true;
  return s;
}

struct RunFigures {
  bool ok = false;
  double cpuPerSecond = 0;     // whole process
  double faultsPerFrame = 0;   // whole process
  double peakMB = 0;
  double steadyCore = 0;       // share of one core
  double steadyFaultsPerFrame = 0;
  long frames = 0;
  std::string summary;  // the program's last line
};

std::string lastLine(const std::string& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;
  return last;
}

RunFigures runOnce(const std::string& program, const Configuration& c, double seconds,
                   const std::vector<std::string>& env, const std::string& dir) {
  std::vector<std::string> args{program};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back("--seconds");
  char secondsText[32];
  std::snprintf(secondsText, sizeof secondsText, "%g", seconds);
  args.push_back(secondsText);
  const std::string out = dir + "/run.out";

  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int n = ::open("/dev/null", O_WRONLY);
    ::dup2(o, 1);
    ::dup2(n, 2);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  RunFigures r;
  if (pid < 0) return r;
  auto secondsAfterStart = [&](double s) {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  std::this_thread::sleep_until(secondsAfterStart(kSteadyFrom));
  const ProcSample first = sample(pid);
  std::this_thread::sleep_until(secondsAfterStart(std::max(kSteadyFrom + 1, seconds - kSteadyUntil)));
  const ProcSample second = sample(pid);

  int status = 0;
  rusage usage{};
  // A take that lacks a few captures (status 3) still measures the path.
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3))
    return r;
  r.summary = lastLine(out);
  std::smatch m;
  if (!std::regex_search(r.summary, m, std::regex(R"((^| )frames=(\d+))"))) return r;
  r.frames = std::stol(m[2]);
  if (r.frames <= 0) return r;
  const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  r.cpuPerSecond = cpu / seconds;
  r.faultsPerFrame = double(usage.ru_minflt + usage.ru_majflt) / double(r.frames);
  r.peakMB = double(usage.ru_maxrss) / 1024.0;
  if (first.ok && second.ok) {
    const double wall = std::chrono::duration<double>(second.at - first.at).count();
    const double fps = double(r.frames) / seconds;
    r.steadyCore = (second.cpuSeconds - first.cpuSeconds) / wall;
    r.steadyFaultsPerFrame = (second.faults - first.faults) / (wall * fps);
  }
  r.ok = true;
  return r;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Medians {
  double cpuPerSecond, faultsPerFrame, peakMB, steadyCore, steadyFaultsPerFrame;
  int runs;
};

Medians mediansOf(const std::vector<RunFigures>& runs) {
  std::vector<double> cpu, faults, peak, core, steadyFaults;
  for (const RunFigures& r : runs) {
    if (!r.ok) continue;
    cpu.push_back(r.cpuPerSecond);
    faults.push_back(r.faultsPerFrame);
    peak.push_back(r.peakMB);
    core.push_back(r.steadyCore);
    steadyFaults.push_back(r.steadyFaultsPerFrame);
  }
  return {median(cpu), median(faults), median(peak), median(core), median(steadyFaults), int(cpu.size())};
}

// The bench's environment with the child's own HOME and simulated camera.
std::vector<std::string> childEnvironment(const std::string& home, const std::string& data,
                                          const std::string& tunables) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    const std::string key = v.substr(0, v.find('='));
    if (key == "HOME" || key == "ARDIX_SIMCAM" || key == "ARDIX_SIMCAM_SCENE" || key == "GLIBC_TUNABLES" ||
        key.rfind("XDG_", 0) == 0)
      continue;
    env.push_back(v);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_DATA_HOME=" + data);
  env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
  env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
  env.push_back(std::string("ARDIX_SIMCAM=") + kSerial);
  if (!tunables.empty()) env.push_back("GLIBC_TUNABLES=" + tunables);
  return env;
}

// A simulated camera whose EEPROM holds a valid record of zeros.
void writeZeroCalibration(const std::string& data) {
  SimGeometry zero;
  for (int s = 0; s < camproto::kCalibSeams; ++s) zero.overlap[s] = zero.offset[s] = 0;
  std::vector<std::uint8_t> eeprom(camproto::kEepromSize);
  simFreshEeprom(eeprom, kSerial, zero);
  std::filesystem::create_directories(data + "/ardix-simcam");
  std::ofstream(data + "/ardix-simcam/" + kSerial + ".eeprom", std::ios::binary)
      .write(reinterpret_cast<const char*>(eeprom.data()), std::streamsize(eeprom.size()));
}

void printRow(const char* label, const Medians& m) {
  std::printf("  %-10s %7.3f %9.1f %8.0f %8.1f%% %9.2f   (%d runs)\n", label, m.cpuPerSecond, m.faultsPerFrame,
              m.peakMB, 100.0 * m.steadyCore, m.steadyFaultsPerFrame, m.runs);
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  installLogHandler();
  const BenchOptions options(argc, argv);
  const double seconds = options.real("--seconds", 20);
  const int runs = options.integer("--runs", 1);
  const std::string reference = options.text("--reference", kDefaultReference);
  const std::string only = options.text("--only", "");
  const std::string program = options.text("--cli", LUMARO_CLI);
  if (seconds < kSteadyFrom + 2 || runs < 1) {
    std::fprintf(stderr, "bench_live_path: --seconds must be at least %g and --runs at least 1\n", kSteadyFrom + 2);
    return 1;
  }

  std::string templ = options.text("--dir", "/tmp") + "/lumaro-live-bench-XXXXXX";
  if (!::mkdtemp(templ.data())) {
    std::perror("bench_live_path: mkdtemp");
    return 1;
  }
  const std::string dir = templ;
  const std::string home = dir + "/home";
  std::filesystem::create_directories(home);
  writeZeroCalibration(dir + "/zero-data");

  std::printf("live path: lumaro-cli with the simulated camera %s, %g s per run, medians of %d runs\n", kSerial,
              seconds, runs);
  std::printf("reference: the same run with GLIBC_TUNABLES=%s\ntakes below %s\n\n", reference.c_str(), dir.c_str());
  std::printf("  %-10s %7s %9s %8s %9s %9s\n", "", "cpu s/s", "faults/fr", "peak MB", "steady", "steady f/fr");
  bool goalsMet = true;
  for (const Configuration& c : configurations()) {
    if (!only.empty() && c.name.find(only) == std::string::npos) continue;
    const std::string data = c.zeroCalibration ? dir + "/zero-data" : dir + "/data";
    std::vector<RunFigures> pooled, referenced;
    for (int i = 0; i < runs; ++i) {
      pooled.push_back(runOnce(program, c, seconds, childEnvironment(home, data, ""), dir));
      referenced.push_back(runOnce(program, c, seconds, childEnvironment(home, data, reference), dir));
      // Takes are not kept: twenty seconds of panoramas fill a disk fast.
      std::filesystem::remove_all(home + "/Documents");
    }
    const Medians a = mediansOf(pooled), b = mediansOf(referenced);
    std::printf("%s\n", c.name.c_str());
    printRow("this build", a);
    printRow("reference", b);
    std::printf("  %-10s %7.2f %9.2f %8.2f %9.2f\n", "ratio", ratio(a.cpuPerSecond, b.cpuPerSecond),
                ratio(a.faultsPerFrame, b.faultsPerFrame), ratio(a.peakMB, b.peakMB), ratio(a.steadyCore, b.steadyCore));
    if (!pooled.empty() && pooled.back().ok) std::printf("  last summary: %s\n", pooled.back().summary.c_str());
    if (a.runs < runs || b.runs < runs) std::printf("  FAILED runs: %d and %d of %d\n", runs - a.runs, runs - b.runs, runs);
    const bool faultsOk = a.steadyFaultsPerFrame < 5;
    const bool coreOk = !c.stitchOnly || a.steadyCore < 0.10;
    goalsMet = goalsMet && faultsOk && coreOk;
    std::printf("  goals: faults per frame below 5 %s%s\n\n", faultsOk ? "met" : "NOT met",
                c.stitchOnly ? (coreOk ? ", below 10% of a core met" : ", below 10% of a core NOT met") : "");
  }
  std::printf("shared machines make the absolute figures noisy; the ratio to the reference measured alongside is "
              "what carries over\n");
  std::filesystem::remove_all(dir);
  return goalsMet ? 0 : 3;
}
