/*
 * Runs the command-line tool under test with a simulated camera list in ARDIX_SIMCAM and collects
 * its exit status, standard output and standard error. runCli goes through the shell and blocks
 * until the tool ends. CliProcess forks the tool in the background, to be waited for, or killed
 * when it goes out of scope. Output passes through files in the test home and is read back whole.
 * The other helpers pick out a last line, map a recording summary to an exit status, and check
 * refusals and calibration read-back.
 */
#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/temp_home.h"

std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  // Wraps the string in single quotes and writes each inner quote as '\'' (close, escaped quote,
  // reopen), so it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string lastLine(const std::string& out) {
  // Trailing newlines are skipped. For "a\nb\n\n", end is 2, start is 1 and the result is "b".
  // Empty or newline-only output gives an empty string.
  const std::size_t end = out.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

CliResult runCli(const std::string& program, const std::vector<std::string>& args, const std::string& cameras) {
  const std::string out = testHome() + "/cli.out", err = testHome() + "/cli.err";
  std::string command = "ARDIX_SIMCAM=" + shellQuoted(cameras) + " " + shellQuoted(program);
  for (const std::string& a : args) command += " " + shellQuoted(a);
  command += " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
  const int raw = std::system(command.c_str());
  CliResult r;
  // A tool ended by a signal reports status -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = readText(out);
  r.err = readText(err);
  return r;
}

void expectRefused(const std::string& program, const std::vector<RefusedCall>& calls, const std::string& cameras) {
  for (const RefusedCall& c : calls) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    CliResult r = runCli(program, c.args, cameras);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(r.err.empty());
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

CliProcess::CliProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cameras) {
  // Files of its own, empty before the process starts: nothing of an earlier
  // run is read as this one's.
  static int serial = 0;
  const std::string stem = testHome() + "/bg" + std::to_string(++serial);
  out_ = stem + ".out";
  err_ = stem + ".err";
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = ::fork();
  // The parent returns at once. Everything below runs only in the child, which exits with 127 if
  // execv fails.
  if (pid_ != 0) return;
  ::setenv("ARDIX_SIMCAM", cameras.c_str(), 1);
  ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
  ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  ::execv(program.c_str(), raw.data());
  ::_exit(127);
}

CliProcess::~CliProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

CliResult CliProcess::wait(int* signal) {
  int raw = 0;
  ::waitpid(pid_, &raw, 0);
  // Marks the process as reaped, so the destructor neither kills it nor waits for it again.
  pid_ = -1;
  CliResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  if (signal) *signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  r.out = readText(out_);
  r.err = readText(err_);
  return r;
}

std::string CliProcess::errSoFar() const { return readText(err_); }

int recordStatusFor(const std::string& summary) {
  std::smatch m;
  if (!std::regex_search(summary, m, std::regex(R"( dropped=(\d+) missing=(\d+) )"))) return -1;
  // Both counts zero gives 0 and any other counts give 3, so " dropped=0 missing=2 " gives 3. A
  // summary without them gives -1.
  return m[1] == "0" && m[2] == "0" ? 0 : 3;
}

void expectSavedCalibrationReadBack(const std::string& program, const std::string& path, const std::string& cameras) {
  CliResult set = runCli(program, {"calib", path, "--set", "s1x=60", "--save"}, cameras);
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(lastLine(set.out), "active=0 s0x=96 s0y=6 s1x=60 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4 saved=yes crc=ok");
  CliResult read = runCli(program, {"eeprom", path}, cameras);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.out.find("preset 0: s0x=96 s0y=6 s1x=60 s1y=-8 s2x=88 s2y=12 s3x=104 s3y=-4 (active)\n"),
            std::string::npos)
      << read.out;
}
