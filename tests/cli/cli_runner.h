#pragma once
// Runs the built lumaro-cli (LUMARO_CLI) in the test's HOME with simulated
// cameras, capturing its standard output, standard error and exit status.

#include <string>
#include <vector>

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

// ARDIX_SIMCAM is set to `cameras` for the run.
CliResult runCli(const std::string& program, const std::vector<std::string>& args,
                 const std::string& cameras = "SIM0001");
// A command line the tool must refuse: its exit status, and a text its
// standard error must hold (any text when empty).
struct RefusedCall {
  std::vector<std::string> args;
  int status;
  std::string error = "";
};
// Runs every call and checks that it is refused as told.
void expectRefused(const std::string& program, const std::vector<RefusedCall>& calls,
                   const std::string& cameras = "SIM0001");

// The same, started in the background for a test that signals it.
class CliProcess {
 public:
  CliProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cameras = "SIM0001");
  ~CliProcess();
  int pid() const { return pid_; }
  // Waits for the end; `status` is the exit status, or -1 with `signal` set
  // when a signal ended it.
  CliResult wait(int* signal = nullptr);
  // The standard error so far.
  std::string errSoFar() const;

 private:
  int pid_ = -1;
  std::string out_, err_;
};

// The status `lumaro-cli record` must end with, from its summary line: 0
// only for a complete take, 3 when frames were dropped or captures are
// missing (a busy machine makes the simulated camera miss some); -1 without
// a summary.
int recordStatusFor(const std::string& summary);

// `calib --set s1x=60 --save` on the camera at `path` (whose calibration is
// the simulated camera's factory record), then `eeprom` reads the edit back.
void expectSavedCalibrationReadBack(const std::string& program, const std::string& path, const std::string& cameras);

// Single-quoted for the shell.
std::string shellQuoted(const std::string& s);
std::string readText(const std::string& path);
// The last line of a command's output, without its line end.
std::string lastLine(const std::string& out);
