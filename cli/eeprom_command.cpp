// lumaro-cli eeprom PATH: prints the camera's manufacturing name and its
// panorama calibration record (the active preset and the three presets) and
// ends with "name=\"...\" active=N crc=ok|bad".

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "cli/tick_loop.h"
#include "core/camera/calib_record.h"
#include "core/device/device.h"
#include "core/device/eeprom.h"
#include "core/device/mfg_info.h"

namespace {

constexpr int kReadTimeoutMs = 10000;

// The name comes from the camera: quoted, with anything but printable ASCII
// escaped, so that it can neither split the summary line nor drive the
// terminal.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "\"";
}

void printPreset(const PanoCalibRecord& record, int preset) {
  std::cout << "preset " << preset << ":";
  for (int s = 0; s < PanoCalibRecord::kSeams; ++s)
    std::cout << " s" << s << "x=" << record.value(preset, 2 * s) << " s" << s << "y=" << record.value(preset, 2 * s + 1);
  std::cout << (preset == record.active() ? " (active)" : "") << "\n";
}

int runEeprom(const std::vector<std::string>& args) {
  if (args.size() != 1) return usageError("eeprom", "expects a device path");
  DeviceRef device = openDeviceWithin(args[0]);
  if (!device) return failure("eeprom", "no camera at " + args[0]);
  auto eeprom = getInterface<DeviceInterfaces::EEPromImpl>(device.get());
  auto info = getInterface<DeviceInterfaces::MfgInfoImpl>(device.get());
  if (!eeprom || !info) return failure("eeprom", args[0] + " has no calibration EEPROM");

  Future_<std::string> name = info->name();
  Future_<std::vector<std::uint8_t>> bytes = eeprom->read(PanoCalibRecord::kOffset, PanoCalibRecord::kSize);
  if (!runTicksUntil([&] { return name.isReady() && bytes.isReady(); }, kReadTimeoutMs))
    return failure("eeprom", "the camera did not answer");
  if (bytes.value().size() != std::size_t(PanoCalibRecord::kSize))
    return failure("eeprom", "reading the EEPROM failed");

  PanoCalibRecord record;
  record.assign(bytes.value());
  const bool crcOk = PanoCalibRecord::hasRecordShape(bytes.value()) && record.crcValid();
  std::cout << "name: " << quoted(name.value()) << "\n";
  if (!PanoCalibRecord::hasRecordShape(bytes.value())) std::cout << "no calibration record (wrong magic)\n";
  std::cout << "active preset: " << record.active();
  if (int(record.storedActive()) != record.active()) std::cout << " (stored as " << record.storedActive() << ")";
  std::cout << "\n";
  for (int p = 0; p < PanoCalibRecord::kPresets; ++p) printPreset(record, p);
  std::cout << "name=" << quoted(name.value()) << " active=" << record.active() << " crc=" << (crcOk ? "ok" : "bad")
            << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration({"eeprom", "PATH",
                                           "prints the manufacturing name and the panorama calibration record",
                                           runEeprom});

}  // namespace
