// lumaro-emulated-camera [--serial SERIAL] COMMAND [ARGUMENTS]: runs COMMAND
// (lumaro, lumaro-cli ...) with a camera on an emulated USB bus, which it
// reaches through libusb as it would a real camera. The camera is the
// simulated camera's model (memories in $XDG_DATA_HOME/ardix-simcam, like
// the simulated camera's) behind umockdev; ARDIX_SIMCAM is emptied for the
// command. Lines "unplug" and "plug" on standard input pull and plug the
// camera. Ends with the command's exit status.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "core/usb/sim/sim_backend.h"
#include "tests/core/usb/emulation/emulated_camera.h"

namespace {

constexpr int kExitUsage = 2;

int usage() {
  std::cerr << "Usage: lumaro-emulated-camera [--serial SERIAL] COMMAND [ARGUMENTS]\n"
               "Runs COMMAND with a camera on an emulated USB bus, reached through libusb. SERIAL\n"
               "(default EMU0001; an odd last digit makes a colour camera) is 1 to 64 letters,\n"
               "digits, '-' or '_'. Standard input lines \"unplug\" and \"plug\" pull and plug the\n"
               "camera.\n";
  return kExitUsage;
}

// Plugs and unplugs as standard input says, until `stop`.
void followInput(EmulatedCamera& camera, const std::atomic<bool>& stop) {
  std::string line;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  while (!stop.load()) {
    if (poll(&in, 1, 200) <= 0) continue;
    if (!std::getline(std::cin, line)) return;
    if (line == "unplug") camera.unplug();
    else if (line == "plug") camera.plug();
    else std::cerr << "lumaro-emulated-camera: \"plug\" or \"unplug\", not \"" << line << "\"" << std::endl;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string serial = "EMU0001";
  int first = 1;
  if (argc > 2 && std::string(argv[1]) == "--serial") {
    serial = argv[2];
    first = 3;
  }
  if (!simSerialValid(serial)) {
    std::cerr << "lumaro-emulated-camera: invalid serial \"" << serial << "\"" << std::endl;
    return usage();
  }
  if (first >= argc || std::string(argv[first]) == "--help") return usage();
  restartUnderUmockdevWrapper(argv);

  EmulatedCamera camera(serial);
  if (!camera.ok()) {
    std::cerr << "lumaro-emulated-camera: needs umockdev-wrapper (package umockdev)" << std::endl;
    return 1;
  }
  camera.plug();
  camera.waitSettled();
  setenv("ARDIX_SIMCAM", "", 1);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[first], argv + first);
    std::perror(argv[first]);
    _exit(127);
  }
  if (child < 0) {
    std::perror("fork");
    return 1;
  }
  // Ctrl+C reaches the command too; the camera serves it until it ends.
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  std::atomic<bool> stop{false};
  std::thread input([&] { followInput(camera, stop); });
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  stop = true;
  input.join();
  camera.forget();
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
