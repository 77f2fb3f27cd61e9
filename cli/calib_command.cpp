// lumaro-cli calib PATH [--preset N] [--set s1x=V,...] [--auto] [--save]:
// edits the camera's panorama calibration as the calibration screen does.
// --preset makes preset N (0..2, as eeprom prints them) the active one;
// --set changes seam values of the active preset (whole pixels, -300 to
// 300); --auto finds the seams from the live picture; --save writes the
// record with its CRC and checks it by reading it back. Prints the active
// preset and ends with "active=N s0x=... s3y=... [found=F] saved=yes|no
// crc=ok|bad", crc telling whether the record now on the camera is intact.

#include <cerrno>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/calib_text.h"
#include "cli/cli_command.h"
#include "cli/open_device.h"
#include "cli/stored_calib.h"
#include "core/async/tick_loop.h"
#include "core/camera/auto_seam_calibration.h"
#include "core/device/device.h"
#include "core/device/eeprom.h"
#include "core/device/pano_calib.h"

namespace {

using DeviceInterfaces::PanoCalibImpl;

constexpr const char kName[] = "calib";
constexpr int kValueLimit = 300;  // as the calibration screen allows
constexpr int kReadyTimeoutMs = 10000;
constexpr int kAutoTimeoutMs = 30000;
// The number of seams per preset, taken from the record; it bounds the seam digit in --set and the
// loops in activeValues.
constexpr int kSeams = PanoCalibRecord::kSeams;

// preset stays -1 when no --preset is given; set is keyed by value index, so a repeated key keeps
// its last value.
struct Options {
  std::string path;
  int preset = -1;
  std::map<int, int> set;  // value index (2 x seam + component) -> value
  bool autoSeams = false;
  bool save = false;
};

// Accepts a signed decimal such as "-4" and rejects empty text, trailing characters such as "4px"
// and magnitudes beyond 1000000; strtol skips leading white space, so " 4" passes.
bool parseInt(const std::string& text, int& value) {
  char* end = nullptr;
  // Cleared so that an ERANGE left by an earlier call is not taken for this one.
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || !end || *end != '\0' || errno != 0 || v < -1000000 || v > 1000000) return false;
  value = int(v);
  return true;
}

// "s1x=60,s2y=-4": seam 0..3, x or y, a whole number of pixels.
bool parseSet(const std::string& text, std::map<int, int>& set, std::string& error) {
  std::stringstream items(text);
  std::string item;
  while (std::getline(items, item, ',')) {
    const auto eq = item.find('=');
    const std::string key = item.substr(0, eq);
    int value = 0;
    // The seam digit must be below '0' + kSeams, so with four seams "s4x" is refused, as is any
    // key not exactly three characters long.
    if (eq == std::string::npos || key.size() != 3 || key[0] != 's' || key[1] < '0' || key[1] >= '0' + kSeams ||
        (key[2] != 'x' && key[2] != 'y')) {
      error = "--set takes s0x..s3y followed by = and a value, comma-separated (\"" + item + "\")";
      return false;
    }
    if (!parseInt(item.substr(eq + 1), value) || value < -kValueLimit || value > kValueLimit) {
      error = "the value of " + key + " must be a whole number of pixels from -300 to 300";
      return false;
    }
    // Index 2 x seam + 1 for y, e.g. "s2y" gives 5, the same x0, y0, x1, ... order that
    // activeValues and seamValuesText use.
    set[2 * (key[1] - '0') + (key[2] == 'y')] = value;
  }
  // Empty text yields no item at all, so it ends here.
  if (set.empty()) {
    error = "--set needs at least one value";
    return false;
  }
  return true;
}

// Returns kExitOk (0) or usageError's status, and runCalib passes any non-zero value on as the
// exit status. Options come in any order; the first word not starting with "--" is the path and a
// second such word is an error.
int parseOptions(const std::vector<std::string>& args, Options& o) {
  std::string error;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--preset") {
      if (!hasValue || !parseInt(args[i + 1], o.preset) || o.preset < 0 || o.preset >= PanoCalibRecord::kPresets)
        return usageError(kName, "--preset takes a preset number from 0 to 2");
      ++i;
    } else if (a == "--set") {
      // With a value present, the message is the one parseSet chose.
      if (!hasValue || !parseSet(args[i + 1], o.set, error)) return usageError(kName, hasValue ? error : "--set needs values");
      ++i;
    } else if (a == "--auto") {
      o.autoSeams = true;
    } else if (a == "--save") {
      o.save = true;
    } else if (o.path.empty() && a.rfind("--", 0) != 0) {
      o.path = a;
    } else {
      return usageError(kName, "unexpected argument \"" + a + "\"");
    }
  }
  if (o.path.empty()) return usageError(kName, "expects a device path");
  return kExitOk;
}

// Reads the active preset's values as x0, y0, x1, y1, ...; a value whose future is not ready yet
// reads as 0, both in the printout and in the read-back check.
std::vector<int> activeValues(PanoCalibImpl& calib) {
  std::vector<int> values;
  for (int s = 0; s < kSeams; ++s)
    for (int c = 0; c < 2; ++c) {
      Future_<int> v = calib.value(s, c);
      values.push_back(v.isReady() ? v.value() : 0);
    }
  return values;
}

void printAutoSeams(const AutoSeamCalibration::Outcome& outcome) {
  for (std::size_t s = 0; s < outcome.seams.size(); ++s) {
    const AutoSeamCalibration::Seam& seam = outcome.seams[s];
    // Seam s joins sensors s+1 and s+2, so seam 0 prints as "(S1 - S2)".
    std::cout << "seam " << s << " (S" << s + 1 << " - S" << s + 2 << "): ";
    if (seam.finding.found)
      std::cout << "x " << seam.oldX << " -> " << seam.newX << ", y " << seam.oldY << " -> " << seam.newY;
    else
      std::cout << "kept x=" << seam.oldX << " y=" << seam.oldY << ": " << seam.finding.reason;
    std::cout << std::fixed << std::setprecision(3) << " (score " << seam.finding.score << ", margin "
              << seam.finding.margin << ")" << std::defaultfloat << "\n";
  }
}

// The steps run in order: parse, open, wait for the calibration, read the stored record, switch
// the preset, apply --set, optionally run --auto, print, optionally save, then read back.
int runCalib(const std::vector<std::string>& args) {
  Options o;
  if (const int status = parseOptions(args, o)) return status;

  DeviceRef device = openDeviceWithin(o.path);
  if (!device) return failure(kName, "no camera at " + o.path);
  auto calib = getInterface<PanoCalibImpl>(device.get());
  auto eeprom = getInterface<DeviceInterfaces::EEPromImpl>(device.get());
  if (!calib || !eeprom) return failure(kName, o.path + " has no panorama calibration");
  // Waits up to 10 s for the calibration interface to report that it has loaded.
  if (!runTicksUntil([&] { return calib->ready(); }, kReadyTimeoutMs))
    return failure(kName, "the camera's calibration did not load");

  std::string error;
  StoredCalib before;
  // The stored record is read here only to warn about damage; its values are not applied.
  if (!readStoredCalib(*eeprom, before, error)) return failure(kName, error);
  if (!before.crcOk)
    std::cerr << "lumaro-cli calib: the camera's calibration record is damaged (" << (before.hasMagic ? "CRC" : "magic")
              << "); editing starts from zero values\n";

  // The preset is switched before --set is applied, so the --set values land in the newly chosen
  // preset.
  if (o.preset >= 0) calib->selectPreset(o.preset);
  // The key splits back into seam and component, e.g. 5 gives seam 2, y.
  for (const auto& v : o.set) calib->setValue(v.first / 2, v.first % 2, v.second);
  // Values posted from the main thread apply at once; one tick lets every
  // follower see them.
  runTicksFor(kLoopTickMs);

  int found = -1;
  if (o.autoSeams) {
    AutoSeamCalibration run(device);
    if (!runTicksUntil([&] { return run.done().value(); }, kAutoTimeoutMs))
      return failure(kName, "automatic calibration did not finish");
    // An error ends the command before anything is printed or saved.
    if (!run.outcome().error.empty()) return failure(kName, "automatic calibration: " + run.outcome().error);
    printAutoSeams(run.outcome());
    // found stays -1 without --auto, which leaves found= out of the summary.
    found = run.outcome().found();
    // As after --set, one tick so that the seams found are seen by activeValues below.
    runTicksFor(kLoopTickMs);
  }

  const int active = calib->activePreset().value();
  const std::vector<int> values = activeValues(*calib);
  std::cout << "preset " << active << ": " << seamValuesText(values) << " (active" << (o.save ? "" : ", not saved")
            << ")\n";

  // Without --save the record is still read back, so crc= describes the camera's stored record,
  // which these edits have not touched.
  if (o.save) calib->save();
  StoredCalib after;
  if (!readStoredCalib(*eeprom, after, error)) return failure(kName, error);
  // The saved record must hold exactly the preset and values printed above.
  if (o.save && !after.record.holds(active, values))
    return failure(kName, "the camera did not keep the calibration (read back differs)");

  std::cout << "active=" << active << " " << seamValuesText(values);
  if (found >= 0) std::cout << " found=" << found;
  std::cout << " saved=" << (o.save ? "yes" : "no") << " crc=" << (after.crcOk ? "ok" : "bad") << std::endl;
  return kExitOk;
}

const CliCommandRegistration registration(
    {kName, "PATH [--preset N] [--set s1x=V,...] [--auto] [--save]",
     "edits the panorama calibration: --preset makes preset N (0..2) active, --set changes seam values of the "
     "active preset (whole pixels), --auto finds the seams from the live picture, --save writes the record to "
     "the camera",
     runCalib});

}  // namespace
