// lumaro-cli cameras: the device path of every connected camera, one a line,
// then "cameras=N".

#include <iostream>

#include "cli/cli_command.h"
#include "core/async/tick_loop.h"
#include "core/device/enumerate_devices.h"

namespace {

constexpr int kListTimeoutMs = 5000;

// Starts the enumeration, ticks the loop until it completes or 5 s pass, prints each path, then
// the count, e.g. "cameras=2" for two cameras.
int runCameras(const std::vector<std::string>& args) {
  // Any argument at all gives the usage status 2.
  if (!args.empty()) return usageError("cameras", "takes no arguments");
  Future_<std::vector<std::string>> list = makeEnumerateDevicesFuture();
  if (!runTicksUntil([&] { return list.isReady(); }, kListTimeoutMs))
    return failure("cameras", "the device listing did not finish");
  for (const std::string& path : list.value()) std::cout << path << "\n";
  std::cout << "cameras=" << list.value().size() << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration({"cameras", "", "lists the connected cameras by device path", runCameras});

}  // namespace
