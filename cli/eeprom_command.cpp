// lumaro-cli eeprom PATH: prints the camera's manufacturing name and its
// panorama calibration record (the active preset and the three presets) and
// ends with "name=\"...\" active=N crc=ok|bad".

#include <iostream>
#include <string>

#include "cli/calib_text.h"
#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "cli/stored_calib.h"
#include "core/async/tick_loop.h"
#include "core/device/device.h"
#include "core/device/eeprom.h"
#include "core/device/mfg_info.h"

namespace {

// One 10 s limit is used for the record read and again for the name.
constexpr int kReadTimeoutMs = 10000;

// The name is requested before the record is read, so its answer can arrive during the ticks of
// that read; the wait for the name comes after.
int runEeprom(const std::vector<std::string>& args) {
  // Exactly one argument, the device path.
  if (args.size() != 1) return usageError("eeprom", "expects a device path");
  DeviceRef device = openDeviceWithin(args[0]);
  if (!device) return failure("eeprom", "no camera at " + args[0]);
  auto eeprom = getInterface<DeviceInterfaces::EEPromImpl>(device.get());
  auto info = getInterface<DeviceInterfaces::MfgInfoImpl>(device.get());
  // Both interfaces are needed: the record comes from the EEPROM interface and the name from the
  // manufacturing one.
  if (!eeprom || !info) return failure("eeprom", args[0] + " has no calibration EEPROM");

  Future_<std::string> name = info->name();
  StoredCalib stored;
  std::string error;
  if (!readStoredCalib(*eeprom, stored, error, kReadTimeoutMs)) return failure("eeprom", error);
  if (!runTicksUntil([&] { return name.isReady(); }, kReadTimeoutMs))
    return failure("eeprom", "the camera did not answer");

  std::cout << "name: " << quoted(name.value()) << "\n";
  // A record without the magic is still printed, as read, after this note.
  if (!stored.hasMagic) std::cout << "no calibration record (wrong magic)\n";
  printCalibRecord(std::cout, stored.record);
  // The name is quoted again here so that spaces or control bytes in it cannot break up the
  // summary line.
  std::cout << "name=" << quoted(name.value()) << " active=" << stored.record.active()
            << " crc=" << (stored.crcOk ? "ok" : "bad") << std::endl;
  return kExitOk;
}

// Joins the command table under "eeprom" when static objects are initialised, before main
// dispatches.
const CliCommandRegistration registration({"eeprom", "PATH",
                                           "prints the manufacturing name and the panorama calibration record",
                                           runEeprom});

}  // namespace
